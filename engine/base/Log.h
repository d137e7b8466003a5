// Logging: every engine and game message goes through one sink.
// The default sink prints to stderr; tests swap in a capture.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3, None = 4 };

using LogSink = std::function<void(LogLevel, const std::string& tag, const std::string& text)>;

void setLogSink(LogSink sink);
void setLogLevel(LogLevel level);
LogLevel logLevel();
bool parseLogLevel(const std::string& name, LogLevel& out);

void logMessage(LogLevel level, const std::string& tag, const std::string& text);

// printf-style helpers; the plain one is the game's everyday log.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logDebug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logWarn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logTagged(LogLevel level, const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

std::string formatString(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Collects every line written while it lives (all levels), and keeps them from the previous sink.
class LogCapture {
public:
    explicit LogCapture(bool passThrough = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return _lines; }
    bool contains(const std::string& text) const;
    size_t count(const std::string& text) const;
    void clear() { _lines.clear(); }

private:
    std::vector<std::string> _lines;
    LogSink _previous;
    LogLevel _previousLevel;
};

// The lines written last (at most kLogHistoryLines), kept for play-script
// expectations; off unless enabled.
constexpr size_t kLogHistoryLines = 4096;
void setLogHistoryEnabled(bool on);
bool logHistoryContains(const std::string& text);
size_t logHistorySize();

} // namespace eng
