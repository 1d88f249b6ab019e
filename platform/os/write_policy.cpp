// Writing whole files so that a failure loses nothing: replacing a file's
// content through a renamed new file (or in place, with room reserved
// first), and creating a file complete. The system's part is WriteHooks.
#include "platform/os/write_policy.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "platform/os/file.h"
#include "platform/os/path_separator.h"
#include "platform/os/process.h"

namespace zorvplatform::os {

namespace {

std::atomic<const WriteHooks*> g_test_hooks{nullptr};

const WriteHooks& Hooks() {
  const WriteHooks* hooks = g_test_hooks.load(std::memory_order_acquire);
  return hooks != nullptr ? *hooks : SystemWriteHooks();
}

// `path` cut after its last separator: the folder (with that separator, ""
// for the current folder; "C:" for a drive's current folder) and the name.
void SplitFolder(const std::string& path, std::string& folder, std::string& name) {
  std::size_t cut = 0;
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(static_cast<unsigned char>(path[i - 1]))) {
      cut = i;
      break;
    }
  }
  if (cut == 0 && path.size() >= 2) {
    const WCHAR start[2] = {static_cast<unsigned char>(path[0]), static_cast<unsigned char>(path[1])};
    if (HasDriveDesignator(WStringView(start, 2))) cut = 2;
  }
  folder = path.substr(0, cut);
  name = path.substr(cut);
}

std::string RandomSuffix() {
  unsigned char bytes[6] = {};
  if (!RandomBytes(bytes, sizeof bytes)) {
    // Unlikely; the clock and a count still keep names apart.
    static std::atomic<unsigned> count{0};
    const auto mix =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(count.fetch_add(1)) << 40);
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
  }
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// A handle the hooks gave, closed on destruction.
class HookHandle {
 public:
  HookHandle(const WriteHooks& hooks, FileHandle handle) : hooks_(&hooks), handle_(handle) {}
  HookHandle(HookHandle&& other) noexcept
      : hooks_(other.hooks_), handle_(std::exchange(other.handle_, kNoFile)) {}
  HookHandle& operator=(HookHandle&& other) noexcept {
    if (this != &other) {
      Close();
      hooks_ = other.hooks_;
      handle_ = std::exchange(other.handle_, kNoFile);
    }
    return *this;
  }
  HookHandle(const HookHandle&) = delete;
  HookHandle& operator=(const HookHandle&) = delete;
  ~HookHandle() { Close(); }

  FileHandle get() const { return handle_; }
  void Close() {
    if (handle_ != kNoFile) hooks_->Close(std::exchange(handle_, kNoFile));
  }

 private:
  const WriteHooks* hooks_;
  FileHandle handle_;
};

// A new, empty file in a folder that nobody else reads while it is made,
// under a hidden name (".NAME.XXXXXXXXXXXX.tmp") that tells what it belongs
// to. Removed on destruction unless it was put in place.
class Temporary {
 public:
  static Result<Temporary> Create(const WriteHooks& hooks, const std::string& folder, const std::string& name,
                                  const ReplacedFile* replaced) {
    // A prefix of the original is enough to tell what the file belongs to,
    // and keeps the name within the system's limit.
    const std::string stem = folder + "." + name.substr(0, 200) + ".";
    Status failure(kErrorExists);
    for (int attempt = 0; attempt < 100 && failure.error() == kErrorExists; ++attempt) {
      std::string path = stem + RandomSuffix() + ".tmp";
      auto created = hooks.CreateExclusive(path, replaced);
      if (created) return Temporary(hooks, *created, std::move(path));
      failure = created.status();
    }
    return failure;
  }

  Temporary(Temporary&& other) noexcept
      : hooks_(other.hooks_),
        file_(std::move(other.file_)),
        path_(std::exchange(other.path_, std::string())) {}
  Temporary& operator=(Temporary&& other) noexcept {
    if (this != &other) {
      Discard();
      hooks_ = other.hooks_;
      file_ = std::move(other.file_);
      path_ = std::exchange(other.path_, std::string());
    }
    return *this;
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() { Discard(); }

  FileHandle handle() const { return file_.get(); }
  const std::string& path() const { return path_; }

  // Writes the content and flushes it; the file is removed on failure.
  Status Fill(const void* data, std::size_t count) {
    Status status = hooks_->WriteAt(file_.get(), data, count, 0);
    if (status) status = hooks_->Flush(file_.get());
    if (!status) Discard();
    return status;
  }
  // Closes and removes the file (when it is still there).
  void Discard() {
    file_.Close();
    if (!path_.empty()) hooks_->Remove(std::exchange(path_, std::string()));
  }
  // The file was put in place: it is no longer ours to remove.
  void Keep() {
    file_.Close();
    path_.clear();
  }

 private:
  Temporary(const WriteHooks& hooks, FileHandle file, std::string path)
      : hooks_(&hooks), file_(hooks, file), path_(std::move(path)) {}

  const WriteHooks* hooks_;
  HookHandle file_;
  std::string path_;
};

// Rewrites the open file with the new content in place. Room for the new
// content is had before an old byte changes, so a full disk or quota leaves
// the old content; a write or flush that fails later writes the old content
// back.
Status RewriteInPlace(const WriteHooks& hooks, FileHandle handle, std::uint64_t oldSize, const void* data,
                      std::size_t count) {
  std::string old(static_cast<std::size_t>(oldSize), '\0');
  auto read = hooks.ReadAt(handle, old.data(), old.size(), 0);
  if (!read) return read.status();
  old.resize(*read);
  if (count > old.size()) {
    // Where the file system cannot reserve the blocks, the new content's
    // tail goes past the old end first.
    auto reserved = hooks.Reserve(handle, count);
    if (!reserved) return reserved.status();
    if (!*reserved) {
      const auto* tail = static_cast<const char*>(data) + old.size();
      if (Status grown = hooks.WriteAt(handle, tail, count - old.size(), old.size()); !grown) {
        (void)hooks.SetLength(handle, old.size());
        return grown;
      }
    }
  }
  Status status = hooks.WriteAt(handle, data, count, 0);
  if (status) status = hooks.Flush(handle);
  if (status && count < old.size()) status = hooks.SetLength(handle, count);
  if (status && count < old.size()) status = hooks.Flush(handle);
  if (!status) {
    // Put the old content back; should that fail too, nothing more can be done.
    if (hooks.WriteAt(handle, old.data(), old.size(), 0) && hooks.SetLength(handle, old.size()))
      (void)hooks.Flush(handle);
  }
  return status;
}

}  // namespace

Status WriteHooks::PlaceNew(const std::string& from, const std::string& to) const {
  return MoveNoReplace(from, to);
}

const WriteHooks* SetWriteHooksForTesting(const WriteHooks* hooks) {
  return g_test_hooks.exchange(hooks, std::memory_order_acq_rel);
}

Status ReplaceFileContent(FileHandle handle, const std::string& path, const void* data, std::size_t count) {
  const WriteHooks& hooks = Hooks();
  auto old = hooks.InspectReplaced(handle);
  if (!old) return old.status();
  auto inPlace = [&] { return RewriteInPlace(hooks, handle, old->size, data, count); };
  if (old->in_place_only) return inPlace();
  std::string target = hooks.ResolveLinks(path), folder, name;
  SplitFolder(target, folder, name);
  // Where the folder must be flushed after the rename but may not be opened
  // for that, the file is rewritten in place, which needs no flush of it.
  auto opened = hooks.OpenFolder(folder);
  if (!opened) return hooks.IsRefusal(opened.error()) ? inPlace() : opened.status();
  const HookHandle dir(hooks, *opened);
  auto temp = Temporary::Create(hooks, folder, name, &*old);
  if (!temp) return hooks.IsRefusal(temp.error()) ? inPlace() : temp.status();
  // A new file that cannot keep what the old one had must not take its place.
  if (Status kept = hooks.KeepOwner(temp->handle(), *old); !kept) {
    temp->Discard();
    return hooks.IsRefusal(kept.error()) ? inPlace() : kept;
  }
  if (Status filled = temp->Fill(data, count); !filled) return filled;
  auto renamed = hooks.RenameOver(temp->handle(), temp->path(), target);
  if (!renamed || !*renamed) {
    temp->Discard();
    return renamed ? inPlace() : renamed.status();
  }
  temp->Keep();
  return hooks.FlushFolder(dir.get());
}

// ---- new files

struct NewFile::State {
  const WriteHooks* hooks;
  std::string path;  // where the file goes
  HookHandle dir;
  Temporary temp;
};

NewFile::NewFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
NewFile::NewFile(NewFile&& other) noexcept = default;
NewFile& NewFile::operator=(NewFile&& other) noexcept = default;
// The state's temporary removes a file never put in place.
NewFile::~NewFile() = default;

Result<NewFile> CreateNewFile(const std::string& path) {
  const WriteHooks& hooks = Hooks();
  // A symbolic link to a missing file stays, and the file is made where it
  // points.
  auto target = hooks.ResolveLinksForCreate(path);
  if (!target) return target.status();
  std::string folder, name;
  SplitFolder(*target, folder, name);
  auto opened = hooks.OpenFolder(folder);
  if (!opened) return opened.status();
  HookHandle dir(hooks, *opened);
  auto temp = Temporary::Create(hooks, folder, name, nullptr);
  if (!temp) return temp.status();
  return NewFile(std::make_unique<NewFile::State>(
      NewFile::State{&hooks, std::move(*target), std::move(dir), std::move(*temp)}));
}

Status CommitNewFile(NewFile& file, const void* data, std::size_t count) {
  NewFile::State& s = *file.state_;
  const WriteHooks& hooks = *s.hooks;
  if (Status filled = s.temp.Fill(data, count); !filled) return filled;
  if (Status placed = hooks.PlaceNew(s.temp.path(), s.path); !placed) {
    s.temp.Discard();
    return placed;
  }
  s.temp.Keep();
  return hooks.FlushFolder(s.dir.get());
}

}  // namespace zorvplatform::os
