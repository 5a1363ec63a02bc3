// Named shared memory maps that other processes can open by name.
#pragma once

#include <cstddef>
#include <string>

namespace vexlor::platform::sys {

class SharedMap {
 public:
  SharedMap() = default;
  ~SharedMap();
  SharedMap(const SharedMap&) = delete;
  SharedMap& operator=(const SharedMap&) = delete;

  // Creates (or opens) the map of that name with at least size bytes, read-write.
  bool create(const std::string& name, std::size_t size);
  // Opens an existing map of that name; size is what the creator made.
  bool open(const std::string& name);
  // Opens the map of that name as one of its users, making it (zero-filled) when there
  // is none, with at least size bytes of which size are mapped. The name lives while any
  // process uses it: the last user to close removes it. A user is counted by a shared
  // lock on the map, which the kernel drops when a process ends however it ends, so a
  // user that crashed does not keep the name alive.
  bool share(const std::string& name, std::size_t size);
  // Unmaps; when unlinkName is set the name is removed so the map dies with its users.
  // A shared map removes its name when this was its last user, whatever unlinkName says.
  void close(bool unlinkName = false);

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::string name_;
  void* data_ = nullptr;
  std::size_t size_ = 0;
  int sharedFd_ = -1;  // a shared map's descriptor, holding its user's lock
};

}  // namespace vexlor::platform::sys
