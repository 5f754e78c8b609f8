#pragma once

#include <atomic>
#include <chrono>
#include <thread>

/** Lets a destructor on one thread wait out the callbacks another thread is running, and keeps
    new ones out. The callbacks never block on it; only the closer waits.
*/
class MessageWorkGate
{
public:
    /** Held for the length of one callback, which does nothing unless isOpen(). */
    class Pass
    {
    public:
        explicit Pass (MessageWorkGate& owner) noexcept : gate (owner)
        {
            // Counted in before reading the flag, as the closer raises it before reading the count:
            // one of the two always sees the other.
            gate.running.fetch_add (1);
            open = ! gate.closed.load();

            if (! open)
                gate.running.fetch_sub (1);
        }

        ~Pass()
        {
            if (open)
                gate.running.fetch_sub (1);
        }

        bool isOpen() const noexcept { return open; }

        Pass (const Pass&) = delete;
        Pass& operator= (const Pass&) = delete;

    private:
        MessageWorkGate& gate;
        bool open = false;
    };

    /** Returns once every open pass has ended; later ones stay shut. Never from inside a pass. */
    void closeAndWait() noexcept
    {
        closed.store (true);

        while (running.load() > 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

private:
    std::atomic<int> running { 0 };
    std::atomic<bool> closed { false };
};
