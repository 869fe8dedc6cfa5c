#pragma once

#include <cstdint>
#include <string>

namespace KRN {

enum LogFlags : uint32_t {
    LogInfo = 1u << 0,
    LogWarning = 1u << 1,
    LogError = 1u << 2,
    LogDebug = 1u << 3,
    LogAll = 0xffffffffu,
};

// The engine's one plain-text log, "Korrin.log" in the per-user folder.
// Every line is opened, appended and closed at once so nothing is lost when
// the process dies.
class Logger {
public:
    Logger() = default;
    virtual ~Logger();

    virtual void start(bool clear);
    virtual void stop();
    virtual void logFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void lognFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void logTex(const char* text, LogFlags flags);
    virtual void logRaw(const char* text);
    virtual void logHex(const char* data, unsigned length, LogFlags flags);
    virtual void indent(const char* text, LogFlags flags);
    virtual void undent(const char* text, LogFlags flags);
    virtual void limitFileSize() const;
    virtual std::string headerString(LogFlags flags) const;

    // Call-site bookkeeping, written by the KRN_LOG macros before each call.
    void setSource(const char* file, int line);

    const std::string& path() const { return m_path; }
    bool started() const { return m_started; }

private:
    void append(const std::string& text);

    std::string m_path;
    std::string m_sourceFile;
    int32_t m_line = 0;
    int32_t m_indent = 0;
    int32_t m_indentStep = 4;
    int32_t m_sizeLimit = -1;
    uint32_t m_flagMask = 0xffffffffu;
    bool m_started = false;
    bool m_lineDrawing = false;
};

} // namespace KRN

extern KRN::Logger logger;

#define KRN_LOG(...) (logger.setSource(__FILE__, __LINE__), logger.logFormat(__VA_ARGS__))
#define KRN_LOGN(...) (logger.setSource(__FILE__, __LINE__), logger.lognFormat(__VA_ARGS__))
