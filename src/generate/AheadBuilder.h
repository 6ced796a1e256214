#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Builds the texts of a row of slots on worker threads, a little ahead of the
// one who takes them, in order. The run keeps doing everything that has an
// order (its log, its counts, its questions) and only takes finished texts.
//
// The workers are a few threads kept for the whole process, not made anew
// for every row, and the slots are handed over without a lock: a store has
// a thousand rows and a hundred thousand slots.
namespace storemill::generate {

class AheadBuilder {
public:
    // wanted[i]: whether slot i is built at all. build(i) runs on a worker
    // and must only read what stays unchanged while this builder lives. At
    // most window slots are built ahead of the one taken last.
    AheadBuilder(std::vector<char> wanted, std::function<QByteArray(size_t)> build, size_t window = 32);
    ~AheadBuilder(); // waits for the workers; texts not taken are dropped
    AheadBuilder(const AheadBuilder&) = delete;
    AheadBuilder& operator=(const AheadBuilder&) = delete;

    // The text of slot i, waiting for it when need be (or building it here
    // when no worker has started on it yet); none when the slot
    // was not wanted or its build failed (the caller then builds it itself,
    // where a failure is reported as it always is). Slots are taken in order.
    std::optional<QByteArray> Take(size_t i);

private:
    enum State : std::uint32_t { kWaiting, kDone, kFailed };
    static constexpr size_t kSlotsPerWakeUp = 4;
    void Work();
    std::optional<QByteArray> Build(size_t i); // none when the build failed

    std::vector<char> m_wanted;
    std::function<QByteArray(size_t)> m_build;
    size_t m_window;
    std::vector<std::optional<QByteArray>> m_texts;
    std::unique_ptr<std::atomic<std::uint32_t>[]> m_states;
    std::atomic<size_t> m_next{0};           // the next slot a worker claims
    std::atomic<size_t> m_taken{0};          // the slots before this one were taken
    std::atomic<size_t> m_awaited{SIZE_MAX}; // the slot the taker sleeps on
    // Each side makes the system call that wakes the other only while the
    // other really sleeps: a call per slot costs more than building it. A
    // worker that ran out of window sleeps until half of it is free again,
    // not until the next slot is taken.
    std::atomic<int> m_workersWaiting{0}; // workers sleeping until the window moves
    std::mutex m_sleep;                   // guards m_resumeAt and the sleeping
    std::condition_variable m_windowMoved;
    std::condition_variable m_slotDone;
    size_t m_resumeAt = SIZE_MAX; // the least m_taken a sleeping worker waits for
    std::atomic<bool> m_stop{false};
    // The workers still in Work; a worker that leaves may still be telling
    // so while the builder is gone, and so this outlives it.
    std::shared_ptr<std::atomic<int>> m_running = std::make_shared<std::atomic<int>>(0);
};

} // namespace storemill::generate
