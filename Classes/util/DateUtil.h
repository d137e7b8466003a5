#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Date, text and chance helpers shared by UtilSet and StageHelper.
namespace dateutil {

struct kDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int64_t millis = 0;
};

int64_t currentTimeMillis();
kDate convertToDate(int64_t milliseconds, int hours);
std::string convertToDateFormat(const kDate& date, const char* format);
long absDay(const kDate& date);
std::vector<std::string> split(const std::string& text, const std::string& delimiter);
bool percentToDo(float probability);
// min + r mod (max - min + 1); logs the assertion under `function` when max < min.
int randomInt(int min, int max, const char* function);
float randomF(float min, float max, int digits, const char* function);

} // namespace dateutil
