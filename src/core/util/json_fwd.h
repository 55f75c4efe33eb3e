#pragma once

// Names of the JSON layer for headers that only pass JSON through.

namespace boost::json {
class value;
class object;
class array;
class string;
} // namespace boost::json

namespace json {
using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;
using String = boost::json::string;
class Writer;
} // namespace json
