/*
 * Formats messages and passes them to one replaceable sink, with an optional history of recent
 * lines beside it. The printf-style helpers share a macro that ends in logMessage, which fills the
 * history first and checks the level after. Sink, level and history are state shared by the whole
 * process. LogCapture puts in its own sink and level and restores the earlier ones when destroyed,
 * so nested captures must end in the reverse order of their creation.
 */
#include "engine/base/Log.h"

#include <deque>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace eng {

namespace {

void stderrSink(LogLevel level, const std::string& tag, const std::string& text)
{
    // Indexed by the numeric level, so the order must follow LogLevel; the empty last entry
    // belongs to None.
    static const char* names[] = {"D", "I", "W", "E", ""};
    if (tag.empty())
        std::fprintf(stderr, "[%s] %s\n", names[static_cast<int>(level)], text.c_str());
    else
        std::fprintf(stderr, "[%s] %s: %s\n", names[static_cast<int>(level)], tag.c_str(), text.c_str());
}

// Held inside a function so that the sink is built on first use, even if a static initialiser
// elsewhere logs.
LogSink& sink()
{
    static LogSink s = stderrSink;
    return s;
}

LogLevel s_level = LogLevel::Info;
bool s_historyOn = false;

std::deque<std::string>& history()
{
    static std::deque<std::string> h;
    return h;
}

// Formats twice: the first pass only measures, the second writes. For "%d" with 42 the first
// returns 2, so out gets 2 characters and the second pass is given room for 3, counting the
// closing null.
std::string vformat(const char* fmt, va_list ap)
{
    va_list copy;
    // Measuring uses up an argument list, so it works on a copy and leaves ap for the second pass.
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // Covers an empty result as well as the negative value that reports a formatting error.
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(&out[0], out.size() + 1, fmt, ap);
    return out;
}

} // namespace

// An empty function brings back the stderr sink, so logMessage can call the sink without testing
// it.
void setLogSink(LogSink s) { sink() = s ? std::move(s) : LogSink(stderrSink); }
void setLogLevel(LogLevel level) { s_level = level; }
LogLevel logLevel() { return s_level; }

// The names follow the order of LogLevel, so the index is the level: "warn" is 2. Case matters,
// and out keeps its value when nothing matches.
bool parseLogLevel(const std::string& name, LogLevel& out)
{
    static const char* names[] = {"debug", "info", "warn", "error", "none"};
    for (int i = 0; i < 5; ++i) {
        if (name == names[i]) {
            out = static_cast<LogLevel>(i);
            return true;
        }
    }
    return false;
}

void logMessage(LogLevel level, const std::string& tag, const std::string& text)
{
    // Comes before the level test, so lines too quiet to print still reach the history. The tag is
    // not stored.
    if (s_historyOn) {
        std::deque<std::string>& h = history();
        h.push_back(text);
        // A long session keeps only its recent lines.
        if (h.size() > kLogHistoryLines) h.pop_front();
    }
    // With the level at None (4), even Error (3) is dropped here.
    if (level < s_level) return;
    sink()(level, tag, text);
}

// A macro because va_start must run in the variadic function itself; the format parameter there
// has to be called fmt.
#define ENG_LOG_BODY(level, tag)              \
    va_list ap;                               \
    va_start(ap, fmt);                        \
    std::string text = vformat(fmt, ap);      \
    va_end(ap);                               \
    logMessage(level, tag, text);

void log(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Info, "") }
void logDebug(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Debug, "") }
void logWarn(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Warn, "") }
void logError(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Error, "") }
void logTagged(LogLevel level, const char* tag, const char* fmt, ...) { ENG_LOG_BODY(level, tag ? tag : "") }

#undef ENG_LOG_BODY

std::string formatString(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

LogCapture::LogCapture(bool passThrough)
    : _previous(sink()), _previousLevel(s_level)
{
    LogSink prev = _previous;
    LogLevel prevLevel = _previousLevel;
    // The sink holds this, so the capture must stay at one address, in keeping with its deleted
    // copy operations.
    sink() = [this, passThrough, prev, prevLevel](LogLevel level, const std::string& tag, const std::string& text) {
        _lines.push_back(text);
        if (passThrough && level >= prevLevel) prev(level, tag, text);
    };
    // Lets messages of every level reach the capture; the earlier level filters only what is
    // passed through.
    s_level = LogLevel::Debug;
}

LogCapture::~LogCapture()
{
    sink() = _previous;
    s_level = _previousLevel;
}

bool LogCapture::contains(const std::string& text) const { return count(text) > 0; }

// Counts lines, not occurrences: a line with the text in it twice adds one.
size_t LogCapture::count(const std::string& text) const
{
    size_t n = 0;
    for (const auto& l : _lines)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

// Switching off stops the recording but keeps the lines already held, which the queries still
// search.
void setLogHistoryEnabled(bool on) { s_historyOn = on; }

size_t logHistorySize() { return history().size(); }

bool logHistoryContains(const std::string& text)
{
    for (const auto& l : history())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

} // namespace eng
