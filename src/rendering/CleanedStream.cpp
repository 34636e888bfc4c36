#include "CleanedStream.h"

namespace brevanto {

namespace {

// What "\s" matches in the cleaning's patterns, which run without Unicode properties: the white
// space taken away with a removed block. Other spaces (U+0085, U+00A0, U+3000) stay after it.
bool isPatternSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// The cleaned text trimmed at both ends, as the finished cleaning trims it. White space at the
// end is held back until something follows it; what is added in one call is handed out once, as
// one edit, so that a block that opens and closes within a call never reaches the reply view.
struct Shown {
    // How much of what the view holds this call's edit keeps.
    qsizetype keep = 0;
    // Added after the first `keep` characters in this call.
    QString added;
    // White space at the end, not shown yet.
    QString pending;

    // The state of the shown text at one place of the cleaned text, to come back to when what
    // follows that place is removed.
    struct Mark {
        qsizetype size = 0;
        QString pending;
    };

    qsizetype size() const { return keep + added.size(); }
    Mark mark() const { return {size(), pending}; }
    void restore(const Mark &mark)
    {
        Q_ASSERT(mark.size <= size());
        if (mark.size >= keep) {
            added.truncate(mark.size - keep);
        } else {
            keep = mark.size;
            added.clear();
        }
        pending = mark.pending;
    }
    void append(QStringView text)
    {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        if (end == 0) {
            if (size() > 0)
                pending.append(text);
            return;
        }
        qsizetype begin = 0;
        if (size() == 0) {
            while (text.at(begin).isSpace())
                ++begin;
        }
        added.append(pending);
        added.append(text.sliced(begin, end - begin));
        pending = text.sliced(end).toString();
    }
    CleanedStream::Edit take()
    {
        CleanedStream::Edit edit{keep, std::exchange(added, QString())};
        keep += edit.added.size();
        return edit;
    }
};

// Removes the blocks from one opening tag to the next closing tag, with the white space after
// each, from a text that arrives in pieces, and hands what is left to `Sink`. A block still open
// goes to the sink as written; when it closes, the sink goes back to where it began.
template<class Sink>
struct BlockRemover {
    QStringView open;
    QStringView close;
    // How much of the input was handed on or dropped, and where the next tag may begin at the
    // earliest.
    qsizetype done = 0;
    qsizetype floor = 0;
    bool inBlock = false;
    bool skipSpace = false;
    // Where the open block's tag begins in the input, and the sink before it.
    qsizetype blockAt = 0;
    typename Sink::Mark blockStart{};
    // The last "<" handed on outside a block, and the sink before it: an opening tag split
    // between two pieces of input begins there, its first characters handed on already.
    qsizetype lastOpener = -1;
    typename Sink::Mark beforeOpener{};

    // Hands input[done, to) on, outside a block.
    void pass(QStringView input, qsizetype to, Sink &sink)
    {
        const QStringView text = input.sliced(done, to - done);
        const qsizetype opener = text.lastIndexOf(u'<');
        if (opener >= 0) {
            sink.append(text.first(opener));
            lastOpener = done + opener;
            beforeOpener = sink.mark();
            sink.append(text.sliced(opener));
        } else {
            sink.append(text);
        }
        done = to;
    }

    void take(QStringView input, Sink &sink)
    {
        while (done < input.size()) {
            if (skipSpace) {
                while (done < input.size() && isPatternSpace(input.at(done)))
                    ++done;
                if (done == input.size())
                    return;
                skipSpace = false;
            }
            if (!inBlock) {
                const qsizetype tag = input.indexOf(open, std::max(floor, done - (open.size() - 1)));
                if (tag < 0) {
                    pass(input, input.size(), sink);
                    return;
                }
                if (tag >= done) {
                    pass(input, tag, sink);
                    blockStart = sink.mark();
                } else {
                    Q_ASSERT(tag == lastOpener);
                    blockStart = beforeOpener;
                }
                const qsizetype tagEnd = tag + open.size();
                sink.append(input.sliced(done, tagEnd - done));
                blockAt = tag;
                inBlock = true;
                floor = done = tagEnd;
                continue;
            }
            const qsizetype end = input.indexOf(close, std::max(floor, done - (close.size() - 1)));
            if (end < 0) {
                sink.append(input.sliced(done));
                done = input.size();
                return;
            }
            sink.restore(blockStart);
            inBlock = false;
            skipSpace = true;
            floor = done = end + close.size();
        }
    }
};

using SystemRemover = BlockRemover<Shown>;

SystemRemover systemRemover()
{
    return SystemRemover{u"<system>", u"</system>"};
}

// The text without its hidden blocks, kept since a system block is looked for in it, and cleaned
// of its system blocks as it grows.
struct Unhidden {
    QString text;
    SystemRemover system = systemRemover();
    Shown shown;

    struct Mark {
        qsizetype size = 0;
        SystemRemover system;
        Shown::Mark shown;
    };

    Mark mark() const { return {text.size(), system, shown.mark()}; }
    void restore(const Mark &mark)
    {
        text.truncate(mark.size);
        if (!mark.system.inBlock || (system.inBlock && system.blockAt == mark.system.blockAt)) {
            system = mark.system;
            shown.restore(mark.shown);
            return;
        }
        // A system block open at the mark closed inside the hidden block, taking shown text from
        // before the mark with it: it is open again, and what it holds is cleaned once more.
        shown.restore(mark.system.blockStart);
        system = systemRemover();
        system.done = system.floor = mark.system.blockAt;
        system.take(text, shown);
    }
    void append(QStringView piece)
    {
        if (piece.isEmpty())
            return;
        text.append(piece);
        system.take(text, shown);
    }
};

} // namespace

struct CleanedStream::State {
    BlockRemover<Unhidden> hidden{u"<hidden>", u"</hidden>"};
    Unhidden unhidden;
};

CleanedStream::CleanedStream()
    : m_state(std::make_unique<State>())
{
}

CleanedStream::~CleanedStream() = default;

CleanedStream::Edit CleanedStream::take(QStringView raw)
{
    m_state->hidden.take(raw, m_state->unhidden);
    return m_state->unhidden.shown.take();
}

void CleanedStream::reset()
{
    m_state = std::make_unique<State>();
}

} // namespace brevanto
