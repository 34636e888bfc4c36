#pragma once

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace brevanto::test {

// A text whose middle nobody may read: its start and its end are there to read, the units between
// them lie on memory the process is not allowed to touch. Whatever reads or copies the whole text
// stops the test at once (a segmentation fault in the test function); whatever reads only the part
// it shows goes through.
class TextWithUnreadableMiddle {
public:
    TextWithUnreadableMiddle(const QString &start, qsizetype middleUnits, const QString &end)
    {
        const qsizetype page = sysconf(_SC_PAGESIZE);
        const auto pagesFor = [page](qsizetype units) { return (units * qsizetype(sizeof(char16_t)) + page - 1) / page; };
        const qsizetype startPages = pagesFor(start.size());
        const qsizetype middlePages = std::max<qsizetype>(1, pagesFor(middleUnits));
        const qsizetype endPages = pagesFor(end.size()) + 1;
        m_size = size_t((startPages + middlePages + endPages) * page);
        void *base = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return;
        m_base = static_cast<char *>(base);
        // The start ends where the unreadable pages begin, and the end begins where they end.
        char *middle = m_base + startPages * page;
        m_data = reinterpret_cast<QChar *>(middle) - start.size();
        std::memcpy(m_data, start.constData(), size_t(start.size()) * sizeof(char16_t));
        char *after = middle + middlePages * page;
        std::memcpy(after, end.constData(), size_t(end.size()) * sizeof(char16_t));
        m_length = start.size() + middlePages * page / qsizetype(sizeof(char16_t)) + end.size();
        mprotect(middle, size_t(middlePages * page), PROT_NONE);
    }
    ~TextWithUnreadableMiddle()
    {
        if (m_base)
            munmap(m_base, m_size);
    }
    TextWithUnreadableMiddle(const TextWithUnreadableMiddle &) = delete;
    TextWithUnreadableMiddle &operator=(const TextWithUnreadableMiddle &) = delete;

    bool isValid() const { return m_base != nullptr; }
    // The text over that memory, not copied; it must not outlive this object.
    QString text() const { return QString::fromRawData(m_data, m_length); }

private:
    char *m_base = nullptr;
    size_t m_size = 0;
    QChar *m_data = nullptr;
    qsizetype m_length = 0;
};

} // namespace brevanto::test
