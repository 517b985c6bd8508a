/*
 * Nests two sources in one epoll descriptor: an eventfd registered for the object's whole life and
 * the connection's socket, which watch swaps. Polling fd() reports either one, and raise and clear
 * switch the eventfd's side on and off.
 */
#include "wakeup.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

Wakeup::Wakeup() {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    event_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ >= 0 && event_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = event_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, event_, &ev);
    }
}

Wakeup::~Wakeup() {
    if (event_ >= 0)
        close(event_);
    if (epoll_ >= 0)
        close(epoll_);
}

void Wakeup::watch(int socket) {
    // An unchanged number returns early, so a new socket that reuses a closed one's number is
    // registered only if watch(-1) came between.
    if (socket == socket_ || epoll_ < 0)
        return;
    if (socket_ >= 0)
        epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr); // fails harmlessly once it is closed
    socket_ = socket;
    if (socket_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = socket_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, socket_, &ev);
    }
}

void Wakeup::raise() {
    const std::uint64_t one = 1;
    if (event_ >= 0 && write(event_, &one, sizeof one) < 0) {
        // already raised as far as a counter goes: still readable
    }
}

void Wakeup::clear() {
    std::uint64_t count;
    if (event_ >= 0 && read(event_, &count, sizeof count) < 0) {
        // nothing was raised
    }
}
