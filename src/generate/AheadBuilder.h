#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Builds the texts of a row of slots on worker threads, a little ahead of the
// one who takes them, in order. The run keeps doing everything that has an
// order (its log, its counts, its questions) and only takes finished texts.
namespace storemill::generate {

class AheadBuilder {
public:
    // wanted[i]: whether slot i is built at all. build(i) runs on a worker
    // and must only read what stays unchanged while this builder lives. At
    // most window slots are built ahead of the one taken last.
    AheadBuilder(std::vector<char> wanted, std::function<QByteArray(size_t)> build, size_t window = 32);
    ~AheadBuilder(); // stops the workers; texts not taken are dropped
    AheadBuilder(const AheadBuilder&) = delete;
    AheadBuilder& operator=(const AheadBuilder&) = delete;

    // The text of slot i, waiting for it when need be; none when the slot
    // was not wanted or its build failed (the caller then builds it itself,
    // where a failure is reported as it always is). Slots are taken in order.
    std::optional<QByteArray> Take(size_t i);

private:
    enum class State : char { Waiting, Building, Done, Failed };
    void Work();

    std::vector<char> m_wanted;
    std::function<QByteArray(size_t)> m_build;
    size_t m_window;
    std::vector<std::optional<QByteArray>> m_texts;
    std::vector<State> m_states;
    std::mutex m_mutex;
    // Each side is woken only when what it waits for came: a worker when the
    // window moved on (or the end), the taker when its slot is ready. Waking
    // every thread at every step costs more than the steps on a busy machine.
    std::condition_variable m_windowMoved;
    std::condition_variable m_slotReady;
    size_t m_next = 0;           // the next slot a worker looks at
    size_t m_taken = 0;          // the slots before this one were taken
    size_t m_awaited = SIZE_MAX; // the slot the taker waits for
    int m_workersWaiting = 0;    // workers waiting for the window
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

} // namespace storemill::generate
