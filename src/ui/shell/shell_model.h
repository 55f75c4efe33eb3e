#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/models/enums.h"
#include "state/update_checker.h"
#include "ui/base/services_model.h"

#include <optional>

class KeyedRowsModel;

// The shell's frame and top bar: which section is shown, the tabs and the library menu with their
// labels, the refresh state and the search text, and the width rules of the bar.
class ShellModel : public ServicesModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/base/keyed_rows_model.h")

    Q_PROPERTY(int section READ section NOTIFY sectionChanged)
    // Live, movies, series and radio: the sections with a categories column and a search field.
    Q_PROPERTY(bool catalogSection READ catalogSection NOTIFY sectionChanged)
    // The sections shown as a grid of items: the catalogue and the library sections.
    Q_PROPERTY(bool gridSection READ gridSection NOTIFY sectionChanged)
    Q_PROPERTY(bool librarySection READ librarySection NOTIFY sectionChanged)
    // {key, section, label, icon, name} of home, live, movies, series and, when the list has any,
    // radio; key and name are the section's name.
    Q_PROPERTY(KeyedRowsModel *tabs READ tabs CONSTANT)
    // The same of the five library lists, with their counts.
    Q_PROPERTY(KeyedRowsModel *libraryEntries READ libraryEntries CONSTANT)
    Q_PROPERTY(QString libraryLabel READ libraryLabel NOTIFY tabsChanged)
    Q_PROPERTY(QString downloadsLabel READ downloadsLabel NOTIFY tabsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString searchInput READ searchInput NOTIFY stateChanged)
    Q_PROPERTY(QString categoryFilter READ categoryFilter NOTIFY stateChanged)
    // The number of unfinished downloads on the downloads tab ("99+" from 100 on); empty without any.
    Q_PROPERTY(QString downloadsBadge READ downloadsBadge NOTIFY badgeChanged)
    // The notice of a newer version, while there is one.
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY updateChanged)
    Q_PROPERTY(bool updateMandatory READ updateMandatory NOTIFY updateChanged)
    Q_PROPERTY(QString updateText READ updateText NOTIFY updateChanged)

public:
    // The tab of the top bar that stands for a section: its own tab (home, live, movies, series,
    // radio), the library menu's tab (the five lists), the downloads tab, or none (the playlists
    // and settings have buttons of their own).
    enum Tab { NoTab, SectionTab, LibraryMenuTab, DownloadsTab };
    Q_ENUM(Tab)

    explicit ShellModel(QObject *parent = nullptr);

    int section() const { return m_section; }
    bool catalogSection() const;
    bool gridSection() const;
    bool librarySection() const;
    KeyedRowsModel *tabs() const { return m_tabs; }
    KeyedRowsModel *libraryEntries() const { return m_libraryEntries; }
    QString libraryLabel() const { return m_libraryLabel; }
    QString downloadsLabel() const { return m_downloadsLabel; }
    bool loading() const { return m_loading; }
    QString searchInput() const { return m_searchInput; }
    QString categoryFilter() const { return m_categoryFilter; }
    QString downloadsBadge() const { return m_badge; }
    bool hasUpdate() const { return m_update.has_value(); }
    bool updateMandatory() const { return m_update && m_update->mandatory; }
    QString updateText() const;

    // Starts the controller and asks for a newer version, once, when the shell is first shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void setSection(int section);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setSearch(const QString &text);
    // A back request: in any section but home it goes home and is taken (true).
    Q_INVOKABLE bool back();
    Q_INVOKABLE QString sectionLabel(int section) const;
    Q_INVOKABLE QString sectionIcon(int section) const;
    static Tab tabFor(AppSection section);
    Q_INVOKABLE int tabOf(int section) const { return tabFor(AppSection(section)); }

    // The playlists and settings sections ask for the PIN first: parental control is active and
    // its system lock is on.
    Q_INVOKABLE bool systemLocked() const;
    // Opens the playlists or settings section; `unlocked` after a correct PIN opens the parental
    // lock for the rest of the run first.
    Q_INVOKABLE void openSystem(int section, bool unlocked);
    // The reload error's dialog closed: the error is cleared and the next one gets a dialog.
    Q_INVOKABLE void errorDialogClosed();
    // "Más tarde" of a notice that is not mandatory.
    Q_INVOKABLE void postponeUpdate();
    // "Descargar": the download page opens in the browser; a notice that is not mandatory is
    // dropped then. True when the dialog closes.
    Q_INVOKABLE bool downloadUpdate();

    // The width rules of the top bar's main row, by the width inside its margins.
    static bool compact(double width) { return width < 760; }
    static bool narrow(double width) { return width < 560; }
    static double searchWidth(double width);
    Q_INVOKABLE bool isCompact(double width) const { return compact(width); }
    Q_INVOKABLE bool isNarrow(double width) const { return narrow(width); }
    Q_INVOKABLE double searchWidthFor(double width) const { return searchWidth(width); }
    // How the tabs share the room of their row (tab_fit.h). `widths` holds one [labelled, icon] pair
    // per tab in the row's order (the tabs, the library menu, the downloads tab); `selected` is the
    // index of the tab of the section shown or -1. Gives {labels, selectedLabelled, shown (one flag a
    // tab), overflow, systemFolded}.
    Q_INVOKABLE QVariantMap fitTabs(const QVariantList &widths, int selected, double width, double spacing,
                                    double overflowWidth, double systemWidth, bool compact) const;
    // The entries of the overflow button's menu: {label, icon, action} of every tab not `shown`
    // (the library menu's five lists in its place) and, when `systemFolded`, of the playlists and
    // settings. `action` is "open:" or, for the playlists and settings, "system:" and the section.
    Q_INVOKABLE QVariantList overflowEntries(const QVariantList &shown, bool systemFolded) const;
    // The build number the update check is asked with: the platform's, or 0 when it is not a number.
    static int buildNumberOf(const QString &text);
    // The badge of `active` unfinished downloads.
    static QString badgeText(int active);

Q_SIGNALS:
    void sectionChanged();
    // The tabs, the library lists or the labels changed.
    void tabsChanged();
    void stateChanged();
    void badgeChanged();
    void updateChanged();
    // The controller reported a failed reload while no error dialog is open.
    void errorDialogRequested(const QString &text);

private:
    void useServices(UiServices *services) override;
    void refreshState();
    void refreshBadge();
    void refreshUpdate();

    bool m_started = false;
    int m_section = 0;
    KeyedRowsModel *m_tabs;
    KeyedRowsModel *m_libraryEntries;
    QString m_libraryLabel;
    QString m_downloadsLabel;
    bool m_loading = false;
    QString m_searchInput;
    QString m_categoryFilter;
    int m_lastActive = -1;
    QString m_badge;
    bool m_errorDialogOpen = false;
    std::optional<UpdateNotice> m_update;
};
