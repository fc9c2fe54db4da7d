/*
 * Keeps a directory changing by toggling one entry from a helper thread. Change() sets the
 * directory, Run() wakes after each kInterval and calls Toggle(), which creates or removes the
 * entry and counts the change. Toggle() and RemoveEntry() need mutex_ held by their caller, except
 * in the destructor, where the thread has already been joined.
 */
#include "busy_parent.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "interruption.h"

namespace morvalen::bench {

namespace {

constexpr std::chrono::milliseconds kInterval{500};

}  // namespace

BusyParent::BusyParent() : name_("/busy-parent-entry-" + std::to_string(getpid())) {
  InterruptsBlocked blocked;  // the thread inherits the mask
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

BusyParent::~BusyParent() {
  thread_.request_stop();
  thread_.join();
  RemoveEntry();
}

void BusyParent::Change(const std::string& dir) {
  std::lock_guard lock(mutex_);
  RemoveEntry();
  dir_ = dir;
}

long BusyParent::Changes() {
  std::lock_guard lock(mutex_);
  return changes_;
}

void BusyParent::Run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    // The predicate is constantly false, so only the timeout or a stop request ends the wait.
    // mutex_ is released meanwhile, which lets Change() and Changes() in.
    wake_.wait_for(lock, stop, kInterval, [] { return false; });
    if (!stop.stop_requested()) Toggle();
  }
}

void BusyParent::Toggle() {
  if (dir_.empty()) return;
  if (!entry_.empty()) {
    RemoveEntry();
    ++changes_;
    return;
  }
  std::string path = dir_ + name_;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return;
  close(fd);
  entry_ = path;
  ++changes_;
}

void BusyParent::RemoveEntry() {
  if (entry_.empty()) return;
  unlink(entry_.c_str());
  entry_.clear();
}

}  // namespace morvalen::bench
