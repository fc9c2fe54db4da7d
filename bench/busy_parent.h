// A directory that changes twice a second, as /tmp does on a working
// machine: a helper thread creates an unrelated entry in the directory it is
// pointed at, removes it 500 ms later, creates it again, and so on, while the
// runs are timed. Pointed at nothing, it leaves every directory quiet.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace morvalen::bench {

class BusyParent {
 public:
  BusyParent();
  // Stops the thread and removes the entry.
  ~BusyParent();
  BusyParent(const BusyParent&) = delete;
  BusyParent& operator=(const BusyParent&) = delete;

  // From now on changes `dir` (empty: none); the entry left in the
  // directory changed so far is removed first.
  void Change(const std::string& dir);

  // The changes made so far, entries created and removed.
  long Changes();

 private:
  void Run(std::stop_token stop);
  void Toggle();
  void RemoveEntry();

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::string dir_;    // the directory being changed, empty when none
  std::string entry_;  // the entry's path while it exists
  std::string name_;   // the entry's name, unique to this process
  long changes_ = 0;
  std::jthread thread_;  // last: started once the members above exist
};

}  // namespace morvalen::bench
