// The one descriptor the client watches for a server connection: readable when the socket is,
// and also when messages already taken off the socket wait in this process to be handled, which
// the socket alone would never show.
#pragma once

class Wakeup {
  public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;

    int fd() const { return epoll_; }
    void watch(int socket); // the connection's socket, -1 for none
    void raise();           // something waits here
    void clear();

  private:
    int epoll_ = -1;
    int event_ = -1;
    int socket_ = -1;
};
