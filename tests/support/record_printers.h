/*
 * Overloads of GoogleTest's PrintTo for each record type send it through one template that has the
 * record write its own JSON into a string, which is then streamed; XtreamError prints its what()
 * text, Uri its toString() and Instant an ISO date from iso_date::format.
 */
#pragma once

// Readable failure messages for records: their JSON form. Found by argument-dependent lookup,
// so global like the records.

#include "core/models/epg_entry.h"
#include "core/models/episode.h"
#include "core/models/media_category.h"
#include "core/models/media_item.h"
#include "core/models/season.h"
#include "core/util/iso_date.h"
#include "core/util/json_writer.h"
#include "core/util/uri.h"
#include "core/xtream/xtream_account_info.h"
#include "core/xtream/xtream_error.h"

#include <ostream>
#include <string>

namespace test_support::detail {

// R must offer toJson taking a json::Writer; any type with that member prints this way.
template <typename R>
void printJson(const R &record, std::ostream *os)
{
    std::string out;
    json::Writer w(out);
    record.toJson(w);
    *os << out;
}

} // namespace test_support::detail

inline void PrintTo(const MediaItem &r, std::ostream *os)
{
    test_support::detail::printJson(r, os);
}
inline void PrintTo(const MediaCategory &r, std::ostream *os)
{
    test_support::detail::printJson(r, os);
}
inline void PrintTo(const Episode &r, std::ostream *os)
{
    test_support::detail::printJson(r, os);
}
inline void PrintTo(const Season &r, std::ostream *os)
{
    test_support::detail::printJson(r, os);
}
inline void PrintTo(const EpgEntry &r, std::ostream *os)
{
    test_support::detail::printJson(r, os);
}
inline void PrintTo(const XtreamAccountInfo &r, std::ostream *os)
{
    test_support::detail::printJson(r, os);
}
// Prints only the message, not JSON.
inline void PrintTo(const XtreamError &e, std::ostream *os)
{
    *os << e.what();
}
inline void PrintTo(const Uri &u, std::ostream *os)
{
    *os << u.toString().toStdString();
}
// Shows a time as a readable ISO date rather than its raw microsecond count.
inline void PrintTo(const Instant &t, std::ostream *os)
{
    *os << iso_date::format(t).toStdString();
}
