#include "AheadBuilder.h"

#include <algorithm>

namespace storemill::generate {

AheadBuilder::AheadBuilder(std::vector<char> wanted, std::function<QByteArray(size_t)> build, size_t window)
    : m_wanted(std::move(wanted)), m_build(std::move(build)), m_window(std::max<size_t>(1, window)),
      m_texts(m_wanted.size()), m_states(m_wanted.size(), State::Waiting) {
    const size_t count = static_cast<size_t>(std::count(m_wanted.begin(), m_wanted.end(), 1));
    const size_t workers = std::min<size_t>(count, std::max(2u, std::thread::hardware_concurrency()));
    for (size_t w = 0; w < workers; ++w)
        m_workers.emplace_back([this] { Work(); });
}

AheadBuilder::~AheadBuilder() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_windowMoved.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::optional<QByteArray> AheadBuilder::Take(size_t i) {
    std::unique_lock lock(m_mutex);
    if (i + 1 > m_taken) {
        m_taken = i + 1;
        if (m_workersWaiting > 0)
            m_windowMoved.notify_all();
    }
    if (i >= m_wanted.size() || !m_wanted[i])
        return std::nullopt;
    m_awaited = i;
    m_slotReady.wait(lock, [&] { return m_states[i] == State::Done || m_states[i] == State::Failed; });
    m_awaited = SIZE_MAX;
    return std::exchange(m_texts[i], std::nullopt);
}

void AheadBuilder::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The next wanted slot, within the window.
        while (m_next < m_wanted.size() && !m_wanted[m_next])
            ++m_next;
        if (m_stop || m_next >= m_wanted.size())
            return;
        if (m_next >= m_taken + m_window) {
            ++m_workersWaiting;
            m_windowMoved.wait(lock);
            --m_workersWaiting;
            continue;
        }
        const size_t i = m_next++;
        m_states[i] = State::Building;
        lock.unlock();
        std::optional<QByteArray> text;
        try {
            text = m_build(i);
        } catch (...) {
        }
        lock.lock();
        m_states[i] = text ? State::Done : State::Failed;
        m_texts[i] = std::move(text);
        if (m_awaited == i)
            m_slotReady.notify_one();
    }
}

} // namespace storemill::generate
