#include "AheadBuilder.h"

#include "Workers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace storemill::generate {

namespace {

// The threads that run the builders' work, started once and kept until the
// process ends. A job may wait for its builder's taker, never for another
// job, so builders on different threads only ever wait for each other's turn.
Workers& SharedWorkers() {
    static Workers workers(std::max(2u, std::thread::hardware_concurrency()));
    return workers;
}

} // namespace

AheadBuilder::AheadBuilder(std::vector<char> wanted, std::function<QByteArray(size_t)> build, size_t window)
    : m_wanted(std::move(wanted)), m_build(std::move(build)), m_window(std::max<size_t>(1, window)),
      m_texts(m_wanted.size()), m_states(new std::atomic<std::uint32_t>[m_wanted.size()]) {
    for (size_t i = 0; i < m_wanted.size(); ++i)
        m_states[i].store(kWaiting, std::memory_order_relaxed);
    const size_t count = static_cast<size_t>(std::count(m_wanted.begin(), m_wanted.end(), 1));
    if (count == 0)
        return;
    Workers& workers = SharedWorkers();
    const int started = static_cast<int>(std::min(count, workers.Count()));
    m_running->store(started);
    for (int w = 0; w < started; ++w) {
        workers.Post([this, running = m_running] {
            Work();
            if (running->fetch_sub(1) == 1)
                running->notify_all();
        });
    }
}

AheadBuilder::~AheadBuilder() {
    {
        const std::lock_guard lock(m_sleep);
        m_stop.store(true);
    }
    // Workers sleeping on the window go; one building finishes its slot.
    m_windowMoved.notify_all();
    for (int running = m_running->load(); running != 0; running = m_running->load())
        m_running->wait(running);
}

std::optional<QByteArray> AheadBuilder::Take(size_t i) {
    if (i + 1 > m_taken.load(std::memory_order_relaxed)) {
        m_taken.store(i + 1);
        // A worker counts itself before it looks at m_taken: either it is
        // counted here, or it sees the slot taken.
        if (m_workersWaiting.load() > 0) {
            std::unique_lock lock(m_sleep);
            if (i + 1 >= m_resumeAt) {
                m_resumeAt = SIZE_MAX;
                lock.unlock();
                m_windowMoved.notify_all();
            }
        }
    }
    if (i >= m_wanted.size() || !m_wanted[i])
        return std::nullopt;
    if (m_states[i].load() == kWaiting) {
        // A slot no worker has claimed yet is built here: a worker woken for
        // a new row may take a millisecond to start on a virtual machine,
        // and the taker would only wait for it. The slots before this one are
        // all taken, so the workers may skip them.
        for (size_t next = m_next.load(); next <= i;) {
            if (m_next.compare_exchange_weak(next, i + 1))
                return Build(i);
        }
        // Having to wait, the taker sleeps until a few slots are ready, not
        // just this one: one wake-up for several slots instead of one each.
        // Only slots that a worker builds without a further take: those a
        // worker asleep on the window wakes for now (see Work).
        const size_t reach =
            std::min({m_wanted.size(), i + kSlotsPerWakeUp, i + 1 + m_window - m_window / 2});
        size_t last = i;
        for (size_t j = i + 1; j < reach; ++j) {
            if (m_wanted[j])
                last = j;
        }
        std::unique_lock lock(m_sleep);
        for (const size_t slot : {last, i}) {
            m_awaited.store(slot);
            // The worker looks at m_awaited after it set the state: either it
            // sees this slot awaited and wakes the taker, or the state is seen here.
            m_slotDone.wait(lock, [&] { return m_states[slot].load() != kWaiting; });
        }
        m_awaited.store(SIZE_MAX);
    }
    return std::exchange(m_texts[i], std::nullopt);
}

std::optional<QByteArray> AheadBuilder::Build(size_t i) {
    try {
        return m_build(i);
    } catch (...) {
        return std::nullopt;
    }
}

void AheadBuilder::Work() {
    for (;;) {
        const size_t i = m_next.fetch_add(1);
        if (i >= m_wanted.size() || m_stop.load())
            return;
        if (!m_wanted[i])
            continue;
        if (i >= m_taken.load() + m_window) {
            // Out of window: sleep until half of it is free.
            const size_t resume = i + 1 + m_window / 2 - m_window;
            std::unique_lock lock(m_sleep);
            m_workersWaiting.fetch_add(1);
            while (!m_stop.load() && m_taken.load() < resume) {
                m_resumeAt = std::min(m_resumeAt, resume);
                m_windowMoved.wait(lock);
            }
            m_workersWaiting.fetch_sub(1);
        }
        if (m_stop.load())
            return;
        std::optional<QByteArray> text = Build(i);
        const bool built = text.has_value();
        m_texts[i] = std::move(text);
        m_states[i].store(built ? kDone : kFailed);
        if (m_awaited.load() == i) {
            const std::lock_guard lock(m_sleep);
            m_slotDone.notify_one();
        }
    }
}

} // namespace storemill::generate
