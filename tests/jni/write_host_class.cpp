// Writes the JVM test's Java host class: its template with one static method for each row of
// the bridge's table of host methods (bridge/host_methods.h), so that the class Java loads
// offers exactly the names and signatures the game calls, and a method renamed in the table
// is renamed here too.
//
//   write_host_class TEMPLATE OUT
//
// The template's line that holds only the placeholder below becomes the methods.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "bridge/host_methods.h"

namespace {

constexpr std::string_view kPlaceholder = "$HOST_METHODS$";

// One method that records its call as the trace's host line would show it; false when the
// signature is not one this stand-in knows how to declare.
bool write_method(std::ostream& out, const bridge::HostMethod& method) {
    const std::string name = method.name;
    const std::string call = name + " " + method.signature;
    const std::string_view signature = method.signature;
    if (signature == "()V") {
        out << "    public static void " << name << "() { record(\"" << call << "\"); }\n";
    } else if (signature == "()F") {
        out << "    public static float " << name << "() { record(\"" << call
            << "\"); return scale; }\n";
    } else if (signature == "(J)V") {
        // The argument follows, as the trace writes it.
        out << "    public static void " << name << "(long argument) { record(\"" << call
            << " \" + argument); }\n";
    } else {
        return false;
    }
    return true;
}

bool trimmed_equals(const std::string& line, std::string_view text) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t\r");
    return first != std::string::npos &&
           std::string_view(line).substr(first, last - first + 1) == text;
}

}  // namespace

int main(int argc, char** argv) {
    // --without NAME leaves that method out: a host of an older app, which lacks it.
    std::string without;
    if (argc == 5 && std::string(argv[1]) == "--without") {
        without = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3) {
        std::cerr << "usage: write_host_class [--without METHOD] TEMPLATE OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "write_host_class: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    int placeholders = 0;
    for (std::string line; std::getline(in, line);) {
        if (!trimmed_equals(line, kPlaceholder)) {
            text << line << "\n";
            continue;
        }
        ++placeholders;
        for (const bridge::HostMethod& method : bridge::kHostMethods) {
            if (method.name == without) continue;
            if (!write_method(text, method)) {
                std::cerr << "write_host_class: no Java declaration for " << method.name << " "
                          << method.signature << "\n";
                return 1;
            }
        }
    }
    if (placeholders != 1) {
        std::cerr << "write_host_class: " << argv[1] << " has " << placeholders << " lines of only "
                  << kPlaceholder << "; it needs one\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::trunc);
    out << text.str();
    out.close();
    if (!out) {
        std::cerr << "write_host_class: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
