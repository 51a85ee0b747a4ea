#pragma once
// The page's options: query parameters named like the command line's options, read into the
// same Options the command line fills. A parameter with a bad value is said on the console and
// left out; the page plays on as if it had not been given.

#include <string>
#include <utility>
#include <vector>

#include "desktop/options.h"

namespace web {

struct PageOptions {
    desktop::Options options;  // options.store holds the store's name
    bool trace = false;        // collect the trace in window.carwash.trace
};

// The store's name when the page names none.
constexpr const char* kDefaultStoreName = "carwash";

// `parameters`: the query's name and value pairs, decoded, in order. Every problem is one line
// in `warnings`.
PageOptions parse_page_options(const std::vector<std::pair<std::string, std::string>>& parameters,
                               std::vector<std::string>* warnings);

}  // namespace web
