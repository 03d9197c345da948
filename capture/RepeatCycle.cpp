#include "capture/RepeatCycle.h"

std::uint64_t TitleHash(const char* text, std::size_t size) {
    // FNV-1a: titles are short.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ static_cast<unsigned char>(text[i])) * 0x100000001B3ull;
    }
    return h;
}

// The latest frames that repeat the first ones are kept back; the longest such run is found as
// a string matcher finds a pattern's borders, each frame in constant time on average.
RepeatCycle::Step RepeatCycle::Add(const FrameMark& mark) {
    const int before = KeptBack();
    int matched = before;
    if (!m_marks.empty()) {
        while (matched > 0 && !(m_marks[static_cast<std::size_t>(matched)] == mark)) {
            matched = m_matched[static_cast<std::size_t>(matched) - 1];
        }
        if (m_marks[static_cast<std::size_t>(matched)] == mark) {
            ++matched;
        }
    }
    m_marks.push_back(mark);
    m_matched.push_back(matched);
    const int frames = static_cast<int>(m_marks.size());
    Step step;
    step.keptBack = matched > 0;
    step.released = step.keptBack ? before - (matched - 1) : before;
    // The repeat began right after the cycle it repeats: frames 1..n/2 seen again as n/2+1..n.
    step.cameRound = matched > 0 && 2 * matched == frames;
    return step;
}
