/*
 * Builds log texts and adds them to a file, and reports fatal errors and refused calls. start()
 * settles on a file and leaves its path in m_path, which the size check and append() both work
 * from. The logging methods put a whole text together in memory and pass it on in one write.
 * setSource() leaves the file name and line that headerString() prints, so it has to run just
 * before the call that logs.
 */
#include "platform/os/Logger.h"

#include "base/Fatal.h"
#include "platform/os/File.h"
#include "platform/os/System.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

KRN::Logger logger;

namespace KRN {

namespace {

// Formats twice: the first pass only measures, on a copy, because vsnprintf uses up the va_list it
// is given. An empty result and a formatting error both return an empty text.
std::string vformat(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string text(static_cast<size_t>(n), '\0');
    // The extra byte is for the terminator, which lands on the string's own: for "abc", n is 3 and
    // 4 bytes are written.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

// The C library's ascii time form without its trailing newline.
std::string asciiNow()
{
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char buffer[64];
    strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    return buffer;
}

} // namespace

namespace {

// The fatal-error header (with `tail` after the function) and the message.
void logReport(const char* file, int line, const char* function, const char* tail, const std::string& message)
{
    logger.setSource(file, line);
    logger.logFormat("\nFATAL ERROR: %s %i\n%s%s", file, line, function, tail);
    // The message is already formatted, so it goes through "%s"; used as a format itself, a
    // percent sign in it would be read as a conversion.
    logger.logFormat("%s", message.c_str());
}

} // namespace

[[noreturn]] void fatalReport(const char* file, int line, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = vformat(format, args);
    va_end(args);
    logReport(file, line, function, "", message);
    std::fprintf(stderr, "\nFATAL ERROR: %s %i\n%s\n%s\n", file, line, function, message.c_str());
    // abort() need not flush stdio, so every open output stream is flushed first.
    std::fflush(nullptr);
    std::abort();
}

// Unlike fatalReport() this comes back, and it writes to the log only; leaving the refused
// function is up to the caller.
void refusalReport(const char* file, int line, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string message = vformat(format, args);
    va_end(args);
    logReport(file, line, function, " - returning from function", message);
}

Logger::~Logger() { stop(); }

void Logger::setSource(const char* file, int line)
{
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    m_sourceFile = slash ? slash + 1 : (file ? file : "");
    m_line = line;
}

void Logger::start(bool clear)
{
    if (m_started)
        return;
    // Stays set even when no file can be had, so later calls do not try again until stop() has
    // run.
    m_started = true;
    char banner[1000];
    std::snprintf(banner, sizeof banner, "--- Log begins on %s ---\n", asciiNow().c_str());
    // The folder is named after the full title given to System::setProjectName(), so that call
    // belongs before this one.
    const std::string folder = System::documentPath().c_str();
    if (!folder.empty()) {
        m_path = folder + "Korrin.log";
        limitFileSize();
        if (clear)
            File::remove(m_path.c_str());
        if (File::append(m_path.c_str(), banner, int(std::strlen(banner)))) {
            std::printf("Logging to %s\n\n", m_path.c_str());
            std::fflush(stdout);
            return;
        }
    }
    // Without a usable per-user folder the log goes to a new file of its own
    // in the temporary folder: nothing outside the per-user folder is
    // replaced or deleted, and stderr says where the log is.
    std::string temporary = System::getTempPath() + "Korrin-XXXXXX.log";
    // Fills in the six X in place and creates the file; 4 is the length of the ".log" suffix. The
    // descriptor is closed at once because append() works by path.
    const int fd = mkstemps(temporary.data(), 4);
    if (fd >= 0)
        close(fd);
    m_path = fd >= 0 ? temporary : std::string();
    const std::string why = folder.empty() ? std::string("There is no per-user folder")
                                           : "The per-user folder '" + folder + "' cannot be written";
    if (m_path.empty() || !File::append(m_path.c_str(), banner, int(std::strlen(banner)))) {
        m_path.clear();
        std::fprintf(stderr, "%s; there is no log.\n", why.c_str());
        return;
    }
    std::fprintf(stderr, "%s; logging to %s\n", why.c_str(), m_path.c_str());
    std::printf("Logging to %s\n\n", m_path.c_str());
    std::fflush(stdout);
}

void Logger::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // Checked before the banner is written, so the closing line survives even when the old file is
    // dropped.
    limitFileSize();
    char banner[1000];
    std::snprintf(banner, sizeof banner, "--- Log ends on %s ---\n", asciiNow().c_str());
    append(banner);
}

void Logger::logFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    text += '\n';
    limitFileSize();
    append(text);
}

void Logger::lognFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    limitFileSize();
    append(text);
}

void Logger::logTex(const char* text, LogFlags flags)
{
    if (!(m_flagMask & flags) || !text)
        return;
    append(headerString(flags) + text + "\n");
}

void Logger::logRaw(const char* text)
{
    if (text)
        append(text);
}

// Writes each byte as two hex digits and a blank. The cast to unsigned char matters: a negative
// char would widen to an int and print as "ffffffff" instead of "ff".
void Logger::logHex(const char* data, unsigned length, LogFlags flags)
{
    if (!(m_flagMask & flags) || !data)
        return;
    std::string out = headerString(flags);
    char hex[4];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(data[i]));
        out += hex;
    }
    append(out + "\n");
}

// Logs first and then deepens, while undent() does the reverse, so the opening and closing lines
// stand in the same column. The level changes even when the flags filter the text out.
void Logger::indent(const char* text, LogFlags flags)
{
    logTex(text, flags);
    ++m_indent;
}

void Logger::undent(const char* text, LogFlags flags)
{
    if (m_indent > 0)
        --m_indent;
    logTex(text, flags);
}

// A negative limit, the default, means no limit. Past the limit the whole file goes, not just its
// oldest lines.
void Logger::limitFileSize() const
{
    if (m_sizeLimit < 0 || m_path.empty())
        return;
    struct stat st;
    if (stat(m_path.c_str(), &st) == 0 && st.st_size > m_sizeLimit)
        File::remove(m_path.c_str());
}

std::string Logger::headerString(LogFlags flags) const
{
    // With several flags set the gravest wins: error, then warning, then debug.
    const char* tag = flags & LogError ? "E " : flags & LogWarning ? "W " : flags & LogDebug ? "D " : "I ";
    char where[64];
    std::snprintf(where, sizeof where, "%15s[%04d]", m_sourceFile.c_str(), m_line);
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    char date[32];
    std::snprintf(date, sizeof date, "%02d/%02d %02d:%02d ", local.tm_mday, local.tm_mon + 1, local.tm_hour,
                  local.tm_min);
    std::string guides;
    // Level 2 with a step of 4 gives 8 columns; with line drawing on, bars stand in columns 0 and
    // 4.
    for (int i = 0; i < m_indent * m_indentStep; ++i)
        guides += (m_lineDrawing && i % m_indentStep == 0) ? "|" : " ";
    return std::string(tag) + where + date + guides;
}

void Logger::append(const std::string& text)
{
    if (!text.empty())
        File::append(m_path.c_str(), text.data(), static_cast<int>(text.size()));
}

} // namespace KRN
