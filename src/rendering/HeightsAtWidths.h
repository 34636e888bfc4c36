#pragma once

#include <QtGlobal>

namespace brevanto {

// The heights a widget whose height follows its width told at the last `Count` widths asked for.
// Layouts ask such a widget again and again at a few widths in turn (its own, and the narrower
// ones their size hints probe), and telling a height may mean laying text out.
template <int Count>
class HeightsAtWidths {
public:
    const int *at(int width) const
    {
        for (const Known &known : m_known) {
            if (known.width == width)
                return &known.height;
        }
        return nullptr;
    }
    void keep(int width, int height)
    {
        m_known[m_next] = {width, height};
        m_next = quint8((m_next + 1) % Count);
    }
    void forget() { *this = HeightsAtWidths(); }

private:
    struct Known {
        int width = -1;
        int height = 0;
    };
    Known m_known[Count];
    quint8 m_next = 0;
};

} // namespace brevanto
