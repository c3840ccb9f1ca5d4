#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>

// Tells a callback that arrives later whether its owner is still there. The owner
// clears it at the start of its destructor: a callback then does nothing, also
// while the owner's bases and children are still being taken down (a browser page
// answers its waiting scripts while it is destroyed), when a guard that lives in
// the object itself would still say it is there.
class TLivenessToken {
public:
    TLivenessToken() = default;
    ~TLivenessToken() { Clear(); }
    TLivenessToken(const TLivenessToken&) = delete;
    TLivenessToken& operator=(const TLivenessToken&) = delete;

    void Clear() { *FAlive = false; }
    bool Alive() const { return *FAlive; }

    // f, run only while the owner lives; the arguments are passed on.
    template <class F> auto Guard(F f) const
    {
        return [alive = std::shared_ptr<const bool>(FAlive), f = std::move(f)](auto&&... args) {
            if (*alive)
                f(std::forward<decltype(args)>(args)...);
        };
    }

private:
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The same question asked by a routine of a window that runs a nested loop (a
// message box, a dialog, a menu): the whole program runs meanwhile, and the
// program's end frees the windows it finds. Made before the loop; once the loop
// has returned and this says the window went, the routine returns at once and
// reads nothing of it, nor anything it took from it before.
class TLivenessWatch {
public:
    explicit TLivenessWatch(QObject* window) : FWindow(window) {}

    explicit operator bool() const { return !FWindow.isNull(); }

private:
    QPointer<QObject> FWindow;
};
