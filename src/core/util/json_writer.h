#pragma once

// Streams compact JSON text straight into a byte buffer, without building a document first:
// the catalogue cache writes hundreds of thousands of records this way.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

#include "core/util/json_fwd.h"

namespace json {

class Writer
{
public:
    explicit Writer(std::string &out)
        : m_out(out)
    {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The member name of the value that follows.
    void key(std::string_view name);

    void value(QStringView text);
    void value(const QString &text) { value(QStringView(text)); }
    void utf8(std::string_view text);
    void value(bool b);
    void value(qint64 i);
    void value(int i) { value(qint64(i)); }
    void value(double d); // non-finite values are written as null
    void null();
    void value(const boost::json::value &v);

private:
    void separate();

    std::string &m_out;
    bool m_needComma = false;
};

// Low-level pieces shared with the document encoder.
namespace detail {
void appendUtf8String(std::string &out, std::string_view utf8);
void appendUtf16String(std::string &out, QStringView text);
void appendDouble(std::string &out, double d);
void appendInteger(std::string &out, qint64 i);
void appendUnsigned(std::string &out, quint64 u);
} // namespace detail

} // namespace json
