/*
 * Turns script text into commands, and commands into frame counts and drag positions. Input
 * arrives in chunks from a reader function; for_each_line() cuts it into lines of bounded length
 * and number, and parse_line() makes at most one command of each. parse_script() collects the
 * commands, while Script::read() checks every line but keeps the text, which next() parses again
 * one command at a time. Reading stops at the first mistake, which is left in the ScriptError with
 * its line number, and no partial script is returned.
 */
#include "runner/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string_view>
#include <system_error>

#include "engine/clock.h"
#include "engine/excerpt.h"

namespace runner {

namespace {

// In seconds: 365 days are 31,536,000. Both bounds are themselves allowed; only longer times are
// refused.
constexpr double kLongestWait = 365.0 * 24 * 3600;
constexpr double kLongestDrag = 3600;

// A screenshot name becomes a file name inside --shots: keep it a plain name.
bool safe_file_name(const std::string& name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden files, and a slash fails the
    // test below, so a shot cannot land outside its folder. The length leaves room for the ".png"
    // that is added, within the 255 bytes common file systems allow. The cast matters because
    // isalnum() is undefined for negative values.
    if (name.empty() || name[0] == '.' || name.size() > 200) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

struct CommandWord {
    const char* word;
    Command::Kind kind;
};

// Words match exactly, upper and lower case included. A new command also needs its case in
// parse_arguments(), its count in frames_of() when that is not 1, and its effect in the runner.
constexpr CommandWord kCommands[] = {
    {"wait", Command::Kind::Wait},
    {"frames", Command::Kind::Frames},
    {"down", Command::Kind::Down},
    {"move", Command::Kind::Move},
    {"up", Command::Kind::Up},
    {"cancel", Command::Kind::Cancel},
    {"tap", Command::Kind::Tap},
    {"drag", Command::Kind::Drag},
    {"back", Command::Kind::Back},
    {"key", Command::Kind::Key},
    {"background", Command::Kind::Background},
    {"foreground", Command::Kind::Foreground},
    {"reward", Command::Kind::Reward},
    {"host-scale", Command::Kind::HostScale},
    {"shot", Command::Kind::Shot},
    {"dump", Command::Kind::Dump},
};

// The arguments of one command, with checks that write their complaint to `error` and return
// false, so that a caller can return the result straight away. The error is not owned and must
// outlive the parser.
class LineParser {
  public:
    LineParser(const std::string& word, std::vector<std::string> args, ScriptError* error)
        : word_(word), args_(std::move(args)), error_(error) {}

    // The command's word goes in front, as in "wait: cannot wait a negative time".
    bool fail(const std::string& message) {
        error_->message = word_ + ": " + message;
        return false;
    }
    bool count(size_t n) {
        if (args_.size() == n) return true;
        return fail(n == 0 ? "takes no arguments"
                           : "takes " + std::to_string(n) + " argument" + (n > 1 ? "s" : ""));
    }
    // The index is not checked: count(), or a look at the size of args(), has to come first.
    bool number_at(size_t i, double* out) {
        if (parse_number(args_[i], out)) return true;
        return fail("bad number " + eng::quoted_excerpt(args_[i]));
    }
    // A point takes two arguments, x at `i` and y at `i + 1`, and both must be there.
    bool point_at(size_t i, eng::Vec2* out) {
        return number_at(i, &out->x) && number_at(i + 1, &out->y);
    }
    const std::vector<std::string>& args() const { return args_; }

  private:
    std::string word_;
    std::vector<std::string> args_;
    ScriptError* error_;
};

// The order inside the conditions matters: the count is tested first, and && keeps number_at()
// from reading an argument that is not there. After false, `c` may be partly filled, and
// parse_line() throws it away. There is no default case, so a compiler can warn of a kind left
// out.
bool parse_arguments(Command& c, LineParser& p) {
    using K = Command::Kind;
    switch (c.kind) {
        case K::Wait:
            if (!p.count(1) || !p.number_at(0, &c.seconds)) return false;
            if (c.seconds < 0) return p.fail("cannot wait a negative time");
            if (c.seconds > kLongestWait) return p.fail("waits longer than a year");
            return true;
        case K::Frames: {
            double n = 0;
            if (!p.count(1) || !p.number_at(0, &n)) return false;
            // The count is read as a real number, so `1e3` is accepted as 1000, while 2.5 differs
            // from its floor 2 and is refused. The upper bound keeps the cast in range even where
            // long has 32 bits.
            if (n < 0 || n != std::floor(n) || n > 1e9)
                return p.fail("wants a whole number of frames");
            c.frames = static_cast<long>(n);
            return true;
        }
        case K::Down:
        case K::Move:
        case K::Up:
        case K::Tap: {
            eng::Vec2 at;
            if (!p.count(2) || !p.point_at(0, &at)) return false;
            c.points = {at};
            return true;
        }
        case K::Drag: {
            const auto& a = p.args();
            // One duration and two points make 5 arguments, and each further point adds 2, so the
            // total is odd. With 6, the remaining 5 cannot be paired.
            if (a.size() < 5 || (a.size() - 1) % 2 != 0)
                return p.fail("takes a duration and two or more points");
            if (!p.number_at(0, &c.seconds)) return false;
            if (c.seconds < 0) return p.fail("cannot last a negative time");
            // Every move of a drag is made up front; an hour of them is plenty.
            if (c.seconds > kLongestDrag) return p.fail("lasts longer than an hour");
            for (size_t i = 1; i < a.size(); i += 2) {
                eng::Vec2 at;
                if (!p.point_at(i, &at)) return false;
                c.points.push_back(at);
            }
            return true;
        }
        case K::Key:
            if (!p.count(1)) return false;
            c.name = p.args()[0];
            return true;
        case K::Shot:
            if (!p.count(1)) return false;
            c.name = p.args()[0];
            if (!safe_file_name(c.name))
                return p.fail(eng::quoted_excerpt(c.name) +
                              " is not a plain file name (letters, digits, - _ .)");
            return true;
        case K::HostScale:
            // Any finite number is taken, negative ones too; as_host_float() narrows it when the
            // command runs.
            return p.count(1) && p.number_at(0, &c.value);
        case K::Cancel:
        case K::Back:
        case K::Background:
        case K::Foreground:
        case K::Reward:
        case K::Dump:
            return p.count(0);
    }
    return false;
}

enum class DecimalForm { None, Whole, Real };

// Unlike isdigit(), it takes a char of any value, negative ones included.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether `text` is a plain decimal number, and whether a whole one (no '.', no exponent).
// Checked here rather than left to strtod, which also takes spaces, '+', hexadecimal, inf and
// nan, and whose other forms depend on the locale.
DecimalForm decimal_form(std::string_view text) {
    std::size_t i = 0;
    // Moves `i` past a run of digits and returns how many there were, possibly none.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        return i - start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    // Digits on both sides of the point are added up, so "5." and ".5" are numbers while "." and
    // "-" are not.
    std::size_t mantissa = digits();
    bool whole = true;
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
        whole = false;
    }
    if (mantissa == 0) return DecimalForm::None;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused, "1e3" is Real.
        if (digits() == 0) return DecimalForm::None;
        whole = false;
    }
    // Anything left over, as in "12x", makes the whole text no number.
    if (i != text.size()) return DecimalForm::None;
    return whole ? DecimalForm::Whole : DecimalForm::Real;
}

}  // namespace

// `out` is written only on success. The form is checked first, so strtod() sees nothing but plain
// decimals.
bool parse_number(const std::string& text, double* out) {
    if (decimal_form(text) == DecimalForm::None) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // In a locale with a decimal comma, strtod() stops at the '.' of "1.5", and the text is
    // refused rather than cut to 1. A value too large for a double, such as 1e999, is refused as
    // well.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Stricter than parse_number(): "5.0" and "1e3" are not Whole and are refused. from_chars()
// reports a value that does not fit a long instead of clamping it, and `out` is then left alone.
bool parse_whole_number(const std::string& text, long* out) {
    if (decimal_form(text) != DecimalForm::Whole) return false;
    const char* end = text.data() + text.size();
    long v = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, v);
    if (error != std::errc() || stop != end) return false;
    *out = v;
    return true;
}

// Converting a double beyond the range of float is undefined in C++, so such values become
// infinities by hand: 1e39 lies above the largest float, about 3.4e38, and gives +infinity.
float as_host_float(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest) return std::numeric_limits<float>::infinity();
    if (value < -kLargest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

namespace {

// One line of a script, without its newline: a command, or none for a blank or comment line;
// false, with the mistake in `error`, for anything else.
bool parse_line(std::string_view text, int line, std::optional<Command>* command,
                ScriptError* error) {
    // The cut is made wherever the '#' stands, even inside a word, so no argument can contain one.
    // `tap 1 2 # menu` is read as `tap 1 2`.
    if (const size_t hash = text.find('#'); hash != std::string_view::npos)
        text = text.substr(0, hash);
    // Splitting at white space also drops the carriage return that a file with Windows line
    // endings leaves at the end of a line.
    std::istringstream words{std::string(text)};
    std::string word;
    if (!(words >> word)) return true;
    std::vector<std::string> args;
    for (std::string a; words >> a;) args.push_back(a);
    const CommandWord* known = nullptr;
    for (const CommandWord& s : kCommands)
        if (word == s.word) known = &s;
    // Set before anything can go wrong with the command, so it changes on good lines too; the
    // error means something only after false.
    error->line = line;
    if (!known) {
        error->message = "unknown command " + eng::quoted_excerpt(word);
        return false;
    }
    Command c;
    c.kind = known->kind;
    c.line = line;
    LineParser parser(word, std::move(args), error);
    if (!parse_arguments(c, parser)) return false;
    *command = std::move(c);
    return true;
}

// Hands each line of what `read_some` gives to `take` (its number, its text without the
// newline), within the script's bounds: false at the first line past one, said in `error`, or
// at the first line `take` refuses. A line is judged as soon as it is too long, so an endless
// one is never read to its end.
bool for_each_line(const std::function<std::size_t(char*, std::size_t)>& read_some,
                   const std::function<bool(int, std::string_view)>& take, ScriptError* error) {
    std::vector<char> buffer(std::size_t{1} << 16);
    std::string line;
    int number = 0;
    // Closes the line gathered so far. `take` gets a view of `line`, which is cleared right
    // afterwards, so it must copy what it wants to keep.
    const auto end_line = [&] {
        // Counting comes first, so a script of exactly kMostScriptLines lines passes and the next
        // line is refused. Blank and comment lines count too.
        if (++number > kMostScriptLines) {
            error->line = number;
            error->message = "the script goes on past " + std::to_string(kMostScriptLines) +
                             " lines, the most a script may hold";
            return false;
        }
        if (!take(number, line)) return false;
        line.clear();
        return true;
    };
    // A read of 0 bytes is the end of the input. A line may be spread over several reads: "tap 1"
    // followed by "0 20\n" gathers in `line` as `tap 10 20`.
    for (std::size_t n; (n = read_some(buffer.data(), buffer.size())) > 0;) {
        std::string_view chunk(buffer.data(), n);
        while (!chunk.empty()) {
            const std::size_t newline = chunk.find('\n');
            // Without a newline, `newline` is npos and the part is all that remains of the chunk.
            const std::string_view part = chunk.substr(0, newline);
            // Tested before appending, so `line` never grows past the limit; a line of exactly
            // that length is allowed.
            if (line.size() + part.size() > kLongestScriptLine) {
                // The beginning of the line may lie in what was gathered earlier, in this part, or
                // in both, so the two are joined before being cut to the excerpt's size.
                const std::string start = (line + std::string(part.substr(0, eng::kExcerptBytes)))
                                              .substr(0, eng::kExcerptBytes);
                // end_line() has not counted this line yet, hence the + 1.
                error->line = number + 1;
                error->message = "the line is longer than " + std::to_string(kLongestScriptLine) +
                                 " bytes, the most a line may hold: " + eng::quoted_excerpt(start) +
                                 "... (more than " + std::to_string(kLongestScriptLine) + " bytes)";
                return false;
            }
            line.append(part);
            if (newline == std::string_view::npos) break;
            chunk.remove_prefix(newline + 1);
            if (!end_line()) return false;
        }
    }
    // The last line may have no newline.
    return line.empty() || end_line();
}

}  // namespace

std::optional<std::vector<Command>> parse_script(std::istream& in, ScriptError* error) {
    std::vector<Command> commands;
    const auto read_some = [&](char* buffer, std::size_t size) {
        // At the end of the stream read() fails but gcount() still gives the bytes it got; the
        // call after that gives 0 and ends the reading.
        in.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<std::size_t>(in.gcount());
    };
    const auto take = [&](int line, std::string_view text) {
        std::optional<Command> command;
        if (!parse_line(text, line, &command, error)) return false;
        if (command) commands.push_back(std::move(*command));
        return true;
    };
    if (!for_each_line(read_some, take, error)) return std::nullopt;
    return commands;
}

std::optional<Script> Script::read(const std::function<std::size_t(char*, std::size_t)>& read_some,
                                   ScriptError* error) {
    Script script;
    const auto take = [&](int line, std::string_view text) {
        std::optional<Command> command;
        if (!parse_line(text, line, &command, error)) return false;
        if (command) {
            // The command parsed above serves only as a check. The text is kept without its
            // comment, and the newline is added for blank lines too, so that next() counts the
            // same line numbers as the source. It also means the stored text ends in a newline
            // even if the source did not.
            script.lines_.append(text.substr(0, text.find('#')));
            ++script.commands_;
        }
        script.lines_ += '\n';
        return true;
    };
    if (!for_each_line(read_some, take, error)) return std::nullopt;
    return script;
}

std::optional<Script> read_script(std::FILE* in, ScriptError* error, int* read_error) {
    *read_error = 0;
    // Parsing sets errno too: a read's own is kept as it fails.
    std::optional<Script> script = Script::read(
        [&](char* buffer, std::size_t size) {
            errno = 0;
            const std::size_t got = std::fread(buffer, 1, size, in);
            // A short read is either the end or a failure, and ferror() tells which. EIO stands in
            // when the failure left errno at 0.
            if (got < size && std::ferror(in)) *read_error = errno ? errno : EIO;
            return got;
        },
        error);
    // A failed read looks like the end of the input, so what came before may well have parsed. It
    // is refused all the same, and a caller should look at `read_error` before `error`.
    if (*read_error != 0) return std::nullopt;
    return script;
}

std::optional<Script> read_script_file(const std::string& file, std::string* why) {
    const bool from_stdin = file == "-";
    const std::string name = from_stdin ? std::string("from stdin") : eng::quoted_excerpt(file);
    std::error_code ec;
    // On Linux fopen() can open a folder for reading, and only the read then fails; asking first
    // gives a clearer message.
    if (!from_stdin && std::filesystem::is_directory(file, ec)) {
        *why = "carwash: the script " + name + " is a folder, not a file";
        return std::nullopt;
    }
    std::FILE* in = from_stdin ? stdin : std::fopen(file.c_str(), "rb");
    if (!in) {
        *why = "carwash: cannot read the script " + name + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    ScriptError error;
    int read_error = 0;
    std::optional<Script> read = read_script(in, &error, &read_error);
    // Closed before the outcome is looked at, so that no return below leaves it open. stdin is not
    // ours to close.
    if (!from_stdin) std::fclose(in);
    if (read_error != 0) {
        *why = "carwash: cannot read the script " + name + " (" + std::strerror(read_error) + ")";
        return std::nullopt;
    }
    // A mistake in the script is told as its line and message, as in "12: tap: takes 2 arguments",
    // without the script's name. On success `why` is left alone.
    if (!read) *why = std::to_string(error.line) + ": " + error.message;
    return read;
}

std::optional<Script> read_script(std::string_view text, ScriptError* error) {
    std::size_t at = 0;
    return Script::read(
        [&](char* buffer, std::size_t size) {
            // At the end of the text this is 0, which tells for_each_line() to stop.
            const std::size_t got = std::min(size, text.size() - at);
            std::memcpy(buffer, text.data() + at, got);
            at += got;
            return got;
        },
        error);
}

// The place is kept in the caller's `at`, so the script stays unchanged and can be walked more
// than once. In "\ntap 1 2\n" the first line ends at offset 0 and is skipped; the second runs from
// 1 to the newline at 8, and `at` moves to 9, the end. find() succeeds here because read() ends
// every stored line with a newline.
std::optional<Command> Script::next(Position* at) const {
    const std::string_view all = lines_;
    while (at->offset < all.size()) {
        const std::size_t end = all.find('\n', at->offset);
        const std::string_view text = all.substr(at->offset, end - at->offset);
        const int line = at->line++;
        at->offset = end + 1;
        std::optional<Command> command;
        ScriptError unused;
        // Every line was checked as it was read.
        if (parse_line(text, line, &command, &unused) && command) return command;
    }
    return std::nullopt;
}

// Uses a position of its own, so it starts at the first command however far another walk has got.
// It stops as soon as `play` returns false.
void Script::play(const std::function<bool(const Command&)>& play) const {
    Position at;
    while (std::optional<Command> command = next(&at))
        if (!play(*command)) return;
}

// The counts are a contract with the runner, which asks for input once per counted frame. A kind
// with 0 frames acts between two frames.
long frames_of(const Command& c) {
    using K = Command::Kind;
    switch (c.kind) {
        case K::Wait:
            return eng::frames_for(c.seconds);
        case K::Frames:
            return c.frames;
        case K::Tap:
            return 2;
        case K::Drag:
            // The touch down and the lift come on top of the duration, which covers the moves
            // alone. At least one move is made, so even the shortest drag takes 3 frames.
            return 2 + std::max(1L, static_cast<long>(eng::frames_for(c.seconds)));
        case K::HostScale:
        case K::Shot:
        case K::Dump:
            return 0;
        default:
            return 1;
    }
}

// Places `n` points at equal distances along the polyline, leaving out its start and including its
// end. For (0,0), (10,0), (10,10) and n = 4 the total is 20, and the distances 5, 10, 15 and 20
// give (5,0), (10,0), (10,5) and (10,10). The polyline must not be empty.
std::vector<eng::Vec2> drag_moves(const std::vector<eng::Vec2>& polyline, long n) {
    std::vector<double> lengths;
    double total = 0;
    for (size_t i = 1; i < polyline.size(); ++i) {
        const double l =
            std::hypot(polyline[i].x - polyline[i - 1].x, polyline[i].y - polyline[i - 1].y);
        lengths.push_back(l);
        total += l;
    }
    std::vector<eng::Vec2> moves;
    for (long i = 1; i <= n; ++i) {
        double along = total * static_cast<double>(i) / static_cast<double>(n);
        eng::Vec2 at = polyline.back();
        for (size_t s = 0; s < lengths.size(); ++s) {
            // Segments of length 0, from a point given twice, are passed over, as they would
            // divide by zero. If all points are the same, no segment fits and the last point is
            // used.
            if (along <= lengths[s] && lengths[s] > 0) {
                const double f = along / lengths[s];
                at = {polyline[s].x + (polyline[s + 1].x - polyline[s].x) * f,
                      polyline[s].y + (polyline[s + 1].y - polyline[s].y) * f};
                break;
            }
            // What is left is measured from the start of the next segment: 15 along the example
            // becomes 5 on the second one.
            along -= lengths[s];
        }
        // Rounding in the sums could leave the last move just short of the end, so it is set
        // exactly.
        if (i == n) at = polyline.back();
        moves.push_back(at);
    }
    return moves;
}

}  // namespace runner
