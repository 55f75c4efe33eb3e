#pragma once

#include "core/models/playlist.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "ui/base/services_model.h"

struct LoadedCatalog;

// The playlist editor: the form of the three kinds of source, the Xtream tip and its conversion,
// the file picked for a local list, the connection test with its report, and saving, which copies
// a picked file into the data folder. The dialog shows it; begin() opens it for a new or a stored
// playlist and dismiss() tells that the dialog went away, after which late answers are dropped.
class PlaylistEditorModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool editing READ editing NOTIFY formChanged)
    // PlaylistKind and PlaylistFormat as ints.
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY formChanged)
    Q_PROPERTY(int format READ format WRITE setFormat NOTIFY formChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY formChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString listAddress READ listAddress WRITE setListAddress NOTIFY formChanged)
    // The name shown in the file row; empty when there is none.
    Q_PROPERTY(QString shownFileName READ shownFileName NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(bool edited READ edited NOTIFY formChanged)
    Q_PROPERTY(bool canTest READ canTest NOTIFY stateChanged)
    // Why the list address typed cannot be tested or saved; empty when it can or none is typed.
    Q_PROPERTY(QString addressHint READ addressHint NOTIFY addressHintChanged)
    // The list address carries the login of an Xtream account.
    Q_PROPERTY(bool showXtreamTip READ showXtreamTip NOTIFY formChanged)
    // {value, label} of the four formats, in the picker's order.
    Q_PROPERTY(QVariantList formats READ formats NOTIFY formatsChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY stateChanged)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY stateChanged)
    Q_PROPERTY(bool reportOk READ reportOk NOTIFY stateChanged)
    Q_PROPERTY(QString reportText READ reportText NOTIFY stateChanged)

public:
    struct Report
    {
        bool ok = false;
        QString text;
        friend bool operator==(const Report &, const Report &) = default;
    };

    explicit PlaylistEditorModel(QObject *parent = nullptr);
    ~PlaylistEditorModel() override;

    bool editing() const { return m_existing.has_value(); }
    int kind() const { return int(m_kind); }
    void setKind(int kind);
    int format() const { return int(m_format); }
    void setFormat(int format);
    QString name() const { return m_name; }
    void setName(const QString &text);
    QString server() const { return m_server; }
    void setServer(const QString &text);
    QString username() const { return m_username; }
    void setUsername(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    QString listAddress() const { return m_listAddress; }
    void setListAddress(const QString &text);
    QString shownFileName() const { return m_shownFileName.value_or(QString()); }
    bool canSave() const;
    // Something was typed or chosen since the form opened: closing it would lose it.
    bool edited() const { return m_shown && values() != m_opened; }
    bool canTest() const { return canSave() && !m_testing; }
    QString addressHint() const;
    bool showXtreamTip() const;
    QVariantList formats() const;
    bool testing() const { return m_testing; }
    bool hasReport() const { return m_report.has_value(); }
    bool reportOk() const { return m_report && m_report->ok; }
    QString reportText() const { return m_report ? m_report->text : QString(); }

    // Opens the form for the stored playlist with that id, or for a new one when the id is empty
    // or names none. A stored playlist's password is filled in when the secure store gives it.
    Q_INVOKABLE void begin(const QString &playlistId = {});
    // The dialog went away: answers that arrive later change nothing.
    Q_INVOKABLE void dismiss();
    bool shown() const { return m_shown; }

    // Asks for a file; its name fills an empty name field.
    Q_INVOKABLE void chooseFile();
    // Turns the list address into the Xtream account it carries.
    Q_INVOKABLE void convertToXtream();
    // The connection test; the report follows.
    Q_INVOKABLE void test();
    // Stores the playlist (after copying a picked file), then closes the dialog while it loads.
    // When it cannot be stored (the secure store refuses the password), the dialog stays open with
    // everything typed and the reason in the report.
    Q_INVOKABLE void save();

    // The playlist to test or store, under `id`.
    Playlist draft(const QString &id, const std::optional<QString> &localName) const;
    // The report of a loaded list.
    static Report reportOf(const LoadedCatalog &catalog);

Q_SIGNALS:
    void formChanged();
    void formatsChanged();
    void addressHintChanged();
    void stateChanged();
    // The dialog closes: the playlist is being stored.
    void closeRequested();
    // The playlist could not be stored after the dialog was dismissed during the save.
    void saveFailed(const QString &message);
    // A test or a save ended (also when its answer was dropped).
    void finished();

private:
    QCoro::Task<> loadPassword(Playlist playlist, quint64 generation);
    QCoro::Task<> runTest(quint64 generation);
    QCoro::Task<> runSave(quint64 generation);
    QCoro::Task<> runPick(quint64 generation);
    QCoro::Task<Report> testReport();
    bool stillShown(quint64 generation) const { return m_shown && generation == m_generation; }
    void setReport(std::optional<Report> report);
    void setTesting(bool testing);
    template <typename T>
    void assign(T &field, const T &value);

    // What the user can change in the form.
    struct Values
    {
        PlaylistKind kind = PlaylistKind::xtream;
        PlaylistFormat format = PlaylistFormat::auto_;
        QString name, server, username, password, listAddress;
        std::optional<QString> pickedPath;
        friend bool operator==(const Values &, const Values &) = default;
    };
    Values values() const
    {
        return {m_kind, m_format, m_name, m_server, m_username, m_password, m_listAddress, m_pickedPath};
    }

    std::optional<Playlist> m_existing;
    PlaylistKind m_kind = PlaylistKind::xtream;
    PlaylistFormat m_format = PlaylistFormat::auto_;
    QString m_name;
    QString m_server;
    QString m_username;
    QString m_password;
    QString m_listAddress;
    std::optional<QString> m_pickedPath;
    std::optional<QString> m_shownFileName;
    bool m_testing = false;
    bool m_saving = false;
    std::optional<Report> m_report;
    bool m_shown = false;
    Values m_opened;
    quint64 m_generation = 0;
};
