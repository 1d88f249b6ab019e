// The tree-watch engine, fed with hand-built event batches over a fake file
// tree (no kernel involved), and its watches on the kernel.
#include "platform/os/linux/watch_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/os/linux/inotify_watcher.h"
#include "tests/support/test_support.h"

namespace zorvplatform::os::linux_backend {
namespace {

using Change = std::pair<unsigned long, std::string>;

// A file tree of absolute paths; a watch number per directory path, as the
// kernel gives one per directory.
class FakeTree : public WatchBackend {
 public:
  // A directory gets an entry list of its own (empty at first), so List and AddWatch find it, and
  // is linked into its parent's list.
  void Dir(const std::string& path) {
    entries_[path];
    Link(path, true);
  }
  // A file is only linked into its parent: with no list of its own, AddWatch and List on it fail
  // with ENOENT.
  void File(const std::string& path) { Link(path, false); }
  // Drops the path and every key below it, then its entry in the parent; the fake's watch table is
  // left alone, so only RemoveWatch frees a watch.
  void Remove(const std::string& path) {
    for (auto it = entries_.begin(); it != entries_.end();)
      it = Below(it->first, path) ? entries_.erase(it) : std::next(it);
    Unlink(path);
  }
  // Renames a directory; its watches follow it, as they follow an inode.
  void Rename(const std::string& from, const std::string& to) {
    // Moved keys are put back only after the loop, so a new key that sorts later and still lies
    // below `from` is not met and moved a second time.
    auto move_keys = [&](auto& map) {
      std::vector<std::pair<std::string, typename std::decay_t<decltype(map)>::mapped_type>> moved;
      for (auto it = map.begin(); it != map.end();) {
        if (!Below(it->first, from)) {
          ++it;
          continue;
        }
        // For example, from "/r/stage" to "/r/final": key "/r/stage/sub" becomes "/r/final" +
        // "/sub".
        moved.emplace_back(to + it->first.substr(from.size()), std::move(it->second));
        it = map.erase(it);
      }
      for (auto& [key, value] : moved) map[key] = std::move(value);
    };
    move_keys(entries_);
    // Watches are renamed too, so WatchOf on the new path returns the same number, and a later
    // AddWatch there returns it again.
    move_keys(watches_);
    Unlink(from);
    Link(to, true);
  }

  // The root flag is ignored; `after_add_` runs only for a watch that was had, which lets a test
  // change the tree between a watch and its listing.
  int AddWatch(const std::string& path, bool, ErrorCode& error) override {
    int watch = Watch(path, error);
    if (watch >= 0 && after_add_) after_add_(path);
    return watch;
  }
  // The number is not handed out again, since `next_` only grows; a later AddWatch on the same
  // path gets a new number.
  void RemoveWatch(int watch) override {
    live_.erase(watch);
    std::erase_if(watches_, [&](const auto& w) { return w.second == watch; });
  }
  // Replaces `entries` rather than appending; the engine clears its vector before each call, so
  // this is the same for it.
  ErrorCode List(const std::string& path, std::vector<ListedEntry>& entries) override {
    auto it = entries_.find(path);
    if (it == entries_.end()) return ENOENT;
    entries = it->second;
    return 0;
  }

  // Throws for a path that holds no watch.
  int WatchOf(const std::string& path) const { return watches_.at(path); }
  std::size_t LiveWatches() const { return live_.size(); }
  // Below 0 there is no limit; otherwise AddWatch fails with ENOSPC once this many watches are
  // live.
  int limit_ = -1;
  std::map<std::string, ErrorCode> refuse_;            // AddWatch fails with this error
  std::function<void(const std::string&)> after_add_;  // runs after a watch is added

 private:
  // "/r/a/b" is below "/r/a", but "/r/ab" is not, because the slash is part of the prefix.
  static bool Below(const std::string& path, const std::string& top) {
    return path == top || path.rfind(top + "/", 0) == 0;
  }
  // Checks run in order: a refusal, then a missing directory, then an existing watch (returned
  // even at the limit, as the kernel returns one per directory), and only then the limit.
  int Watch(const std::string& path, ErrorCode& error) {
    auto refused = refuse_.find(path);
    error = refused != refuse_.end() ? refused->second : entries_.count(path) == 0 ? ENOENT : 0;
    if (error != 0) return -1;
    auto known = watches_.find(path);
    if (known != watches_.end()) return known->second;
    if (limit_ >= 0 && static_cast<int>(live_.size()) >= limit_) {
      error = ENOSPC;
      return -1;
    }
    live_.insert(next_);
    return watches_[path] = next_++;
  }
  // For "/r/a/b" the parent key is "/r/a" and the name is "b".
  void Unlink(const std::string& path) {
    auto slash = path.rfind('/');
    auto& siblings = entries_[path.substr(0, slash)];
    std::erase_if(siblings, [&](const ListedEntry& e) { return e.name == path.substr(slash + 1); });
  }
  // "/r" (slash at 0) and slashless paths have no parent list, so the root appears in no listing.
  void Link(const std::string& path, bool is_directory) {
    auto slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos) return;
    entries_[path.substr(0, slash)].push_back({path.substr(slash + 1), is_directory});
  }
  std::map<std::string, std::vector<ListedEntry>> entries_;
  std::map<std::string, int> watches_;
  std::set<int> live_;
  int next_ = 1;
};

// Cookie comes last here, unlike the struct, so that it can default to 0 for events that are not
// renames.
WatchEvent Ev(int watch, std::uint32_t flags, const std::string& name, std::uint32_t cookie = 0) {
  return {watch, flags, cookie, name};
}

// Names become UTF-8 strings so that expectations read as text; the numbers seen in the tests are
// 1 added, 2 removed, 3 modified, 4 old name, 5 new name.
std::vector<Change> Plain(const ChangeList& list) {
  std::vector<Change> out;
  for (const auto& [action, name] : list) out.emplace_back(action, testsupport::U8(name));
  return out;
}

constexpr std::uint32_t kDir = kWatchIsDirectory;

class TreeWatchTest : public ::testing::Test {
 protected:
  // Start watches /r, /r/a and /r/a/b; the file gets no watch because it has no list of its own.
  void SetUp() override {
    fs_.Dir("/r");
    fs_.Dir("/r/a");
    fs_.Dir("/r/a/b");
    fs_.File("/r/a/b/old.txt");
    ASSERT_EQ(tree_.Start(), 0);
    root_ = fs_.WatchOf("/r");
  }
  std::vector<Change> Feed(const std::vector<WatchEvent>& batch, bool expect_ok = true) {
    ChangeList out;
    EXPECT_EQ(tree_.Translate(batch, out), expect_ok);
    return Plain(out);
  }

  FakeTree fs_;
  // Declared after `fs_`, so the fake exists before the TreeWatch that keeps a reference to it.
  TreeWatch tree_{fs_, "/r", true};
  int root_ = 0;
};

// Three watches: the root, a and a/b.
TEST_F(TreeWatchTest, StartWatchesEveryDirectory) {
  EXPECT_EQ(tree_.WatchCount(), 3u);
  EXPECT_EQ(*tree_.PathOf(fs_.WatchOf("/r/a/b")), "a/b");
}

// Each row is its own batch; the last two rows are skipped in Translate (an empty name, an unknown
// watch).
TEST_F(TreeWatchTest, SimpleEventsAndTheirNames) {
  int b = fs_.WatchOf("/r/a/b");
  struct Row {
    WatchEvent event;
    std::vector<Change> expected;
  } rows[] = {
      {Ev(root_, kWatchCreated, "x.txt"), {{1, "x.txt"}}},
      {Ev(b, kWatchModified, "old.txt"), {{3, "a/b/old.txt"}}},
      {Ev(b, kWatchAttributes, "old.txt"), {{3, "a/b/old.txt"}}},
      {Ev(b, kWatchDeleted, "old.txt"), {{2, "a/b/old.txt"}}},
      {Ev(root_, kWatchMovedTo, "in.txt", 9), {{1, "in.txt"}}},
      {Ev(root_, kWatchAttributes | kDir, ""), {}},  // the watched directory itself
      {Ev(777, kWatchCreated, "ghost"), {}},         // a watch that is gone
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.event.name + " flags " + std::to_string(row.event.flags));
    EXPECT_EQ(Feed({row.event}), row.expected);
  }
}

// An attribute change followed right away by a deletion of the same name on the same watch is the
// unlink's link-count drop.
TEST_F(TreeWatchTest, UnlinkIsNoModification) {
  EXPECT_EQ(Feed({Ev(root_, kWatchAttributes, "f"), Ev(root_, kWatchDeleted, "f")}),
            (std::vector<Change>{{2, "f"}}));
}

TEST_F(TreeWatchTest, RenamePairsWithinABatchAndAcrossTwo) {
  EXPECT_EQ(Feed({Ev(root_, kWatchMovedFrom, "x", 5), Ev(root_, kWatchMovedTo, "y", 5)}),
            (std::vector<Change>{{4, "x"}, {5, "y"}}));

  // The first half is last in its batch, so it is held rather than reported; it pairs in the next
  // batch, even across directories.
  EXPECT_EQ(Feed({Ev(root_, kWatchCreated, "c"), Ev(root_, kWatchMovedFrom, "x", 6)}),
            (std::vector<Change>{{1, "c"}}));
  EXPECT_TRUE(tree_.HasHeldRename());
  EXPECT_EQ(Feed({Ev(fs_.WatchOf("/r/a"), kWatchMovedTo, "y", 6)}),
            (std::vector<Change>{{4, "x"}, {5, "a/y"}}));
  EXPECT_FALSE(tree_.HasHeldRename());
}

// Cookie 7 finds no second half in the next batch, so its removal comes before that batch's own
// changes; cookie 8 has no first half and becomes an addition.
TEST_F(TreeWatchTest, UnpairedFirstHalfBecomesARemovalBeforeTheNextBatch) {
  EXPECT_EQ(Feed({Ev(root_, kWatchMovedFrom, "x", 7)}), std::vector<Change>{});
  EXPECT_EQ(Feed({Ev(root_, kWatchCreated, "z"), Ev(root_, kWatchMovedTo, "w", 8)}),
            (std::vector<Change>{{2, "x"}, {1, "z"}, {1, "w"}}));
  EXPECT_FALSE(tree_.HasHeldRename());
  // An empty batch settles a held half too.
  Feed({Ev(root_, kWatchMovedFrom, "q", 9)});
  EXPECT_EQ(Feed({}), (std::vector<Change>{{2, "q"}}));
}

// Watch b follows the rename, so the creation in it is named under z/b, and no watch is added or
// removed.
TEST_F(TreeWatchTest, RenamedDirectoryReportsItsNewPathLater) {
  int b = fs_.WatchOf("/r/a/b");
  EXPECT_EQ(Feed({Ev(root_, kWatchMovedFrom | kDir, "a", 3), Ev(root_, kWatchMovedTo | kDir, "z", 3),
                  Ev(b, kWatchCreated, "f")}),
            (std::vector<Change>{{4, "a"}, {5, "z"}, {1, "z/b/f"}}));
  EXPECT_EQ(*tree_.PathOf(b), "z/b");
  EXPECT_EQ(tree_.WatchCount(), 3u);
}

// The held directory finds no partner, so DropSubtree removes the watches of a and a/b, leaving
// the root's in both the engine and the fake.
TEST_F(TreeWatchTest, DirectoryMovedOutLeavesNoWatch) {
  Feed({Ev(root_, kWatchMovedFrom | kDir, "a", 4)});
  fs_.Remove("/r/a");
  EXPECT_EQ(Feed({}), (std::vector<Change>{{2, "a"}}));
  EXPECT_EQ(tree_.WatchCount(), 1u);
  EXPECT_EQ(fs_.LiveWatches(), 1u);
}

// The first half is not last and has no partner, so it is a removal at once; b's watch is dropped
// with it, so the creation in b is skipped.
TEST_F(TreeWatchTest, DirectoryMovedOutMidBatchIsRemovedWhereItHappened) {
  int b = fs_.WatchOf("/r/a/b");
  EXPECT_EQ(Feed({Ev(root_, kWatchMovedFrom | kDir, "a", 4), Ev(b, kWatchCreated, "outside"),
                  Ev(root_, kWatchCreated, "c")}),
            (std::vector<Change>{{2, "a"}, {1, "c"}}));
  EXPECT_FALSE(tree_.HasHeldRename());
  EXPECT_EQ(fs_.LiveWatches(), 1u);
}

// DropSubtree on deletion already removed a's watch, so the later kWatchRemoved finds nothing; the
// recreated a gets a new number and is listed.
TEST_F(TreeWatchTest, DeletedDirectoryLeavesNoWatchAndARecreatedOneIsWatchedAfresh) {
  int a = fs_.WatchOf("/r/a");
  fs_.Remove("/r/a");
  fs_.Dir("/r/a");
  fs_.File("/r/a/new.txt");
  EXPECT_EQ(Feed({Ev(root_, kWatchDeleted | kDir, "a"), Ev(a, kWatchRemoved, ""),
                  Ev(root_, kWatchCreated | kDir, "a")}),
            (std::vector<Change>{{2, "a"}, {1, "a"}, {1, "a/new.txt"}}));
  EXPECT_EQ(tree_.WatchCount(), 2u);
  EXPECT_NE(fs_.WatchOf("/r/a"), a);
}

TEST_F(TreeWatchTest, NewDirectoryBurstIsReportedOnceEach) {
  // mkdir -p n/m followed at once by files: the listing finds what the
  // watches missed; the creations that are queued as well are not repeated.
  fs_.Dir("/r/n");
  fs_.Dir("/r/n/m");
  fs_.File("/r/n/m/f1");
  fs_.File("/r/n/top");
  // The listing goes depth first: n's entries in link order (m, top), then m's (f1).
  EXPECT_EQ(Feed({Ev(root_, kWatchCreated | kDir, "n")}),
            (std::vector<Change>{{1, "n"}, {1, "n/m"}, {1, "n/top"}, {1, "n/m/f1"}}));
  int n = fs_.WatchOf("/r/n"), m = fs_.WatchOf("/r/n/m");
  // The previous listing reported m, f1 and top, so their queued creations are skipped; a
  // modification is not a creation and is still reported.
  EXPECT_EQ(Feed({Ev(n, kWatchCreated | kDir, "m"), Ev(m, kWatchCreated, "f1"), Ev(m, kWatchCreated, "f2"),
                  Ev(n, kWatchModified, "top")}),
            (std::vector<Change>{{1, "n/m/f2"}, {3, "n/top"}}));
  // The listing is forgotten after that batch: a later creation of the same name is new.
  EXPECT_EQ(Feed({Ev(m, kWatchCreated, "f1")}), (std::vector<Change>{{1, "n/m/f1"}}));
  // The root, a, a/b, n and n/m.
  EXPECT_EQ(tree_.WatchCount(), 5u);
}

TEST_F(TreeWatchTest, OverflowDropsTheBatchAndRebuildsTheWatches) {
  fs_.Dir("/r/late");  // appeared while the queue was full
  fs_.Remove("/r/a");  // vanished while the queue was full
  Feed({Ev(root_, kWatchMovedFrom, "x", 5)});
  EXPECT_FALSE(tree_.TakeLost());
  // The overflow comes after c's creation, yet nothing is emitted, because every event is checked
  // for overflow before any is handled.
  EXPECT_EQ(Feed({Ev(root_, kWatchCreated, "c"), Ev(-1, kWatchOverflow, "")}, false), std::vector<Change>{});
  EXPECT_TRUE(tree_.TakeLost());
  EXPECT_FALSE(tree_.TakeLost()) << "answered once";
  // Resync clears the held first half without reporting it as a removal.
  EXPECT_FALSE(tree_.HasHeldRename());
  // The rebuild finds /r and /r/late; a and a/b are gone and their stale watches removed.
  EXPECT_EQ(tree_.WatchCount(), 2u);
  EXPECT_EQ(fs_.LiveWatches(), 2u);
  EXPECT_EQ(Feed({Ev(fs_.WatchOf("/r/late"), kWatchCreated, "f")}), (std::vector<Change>{{1, "late/f"}}));
}

// With room for two watches, the root and a are watched, b hits ENOSPC, and Start fails with it.
TEST(TreeWatch, WatchLimitStopsTheStartButNotAGrowingTree) {
  FakeTree fs;
  fs.Dir("/r");
  fs.Dir("/r/a");
  fs.Dir("/r/b");
  fs.limit_ = 2;
  TreeWatch tree(fs, "/r", true);
  EXPECT_EQ(tree.Start(), ENOSPC);

  FakeTree fs2;
  fs2.Dir("/r");
  fs2.limit_ = 1;
  TreeWatch grown(fs2, "/r", true);
  // With room for one, only the root is watched.
  ASSERT_EQ(grown.Start(), 0);
  fs2.Dir("/r/d");
  fs2.File("/r/d/f");
  ChangeList out;
  ASSERT_TRUE(grown.Translate({Ev(fs2.WatchOf("/r"), kWatchCreated | kDir, "d")}, out));
  // d's watch fails with ENOSPC, so d is never listed and f is not reported; the failure counts as
  // lost changes.
  EXPECT_EQ(Plain(out), (std::vector<Change>{{1, "d"}}));
  EXPECT_TRUE(grown.TakeLost());
}

// A small tree (/r and /r/stage) with its own watch, for tests that need a
// fresh one per case.
struct World {
  World() {
    fs.Dir("/r");
    fs.Dir("/r/stage");
  }
  std::vector<Change> Feed(const std::vector<WatchEvent>& batch) {
    ChangeList out;
    EXPECT_TRUE(tree.Translate(batch, out));
    return Plain(out);
  }
  FakeTree fs;
  TreeWatch tree{fs, "/r", true};
};

// In each case the new directory is gone by the time its event is handled, so it is filed as
// unsettled and watched under its new name when the rename pairs.
TEST(TreeWatch, RenameWatchesADirectoryWhoseWatchDidNotTakeHold) {
  // Each case changes the tree and returns the batch that reports it: the
  // directory is renamed by the time its creation or move-in is handled.
  struct Row {
    const char* name;
    std::function<std::vector<WatchEvent>(FakeTree&)> act;
    std::vector<Change> expected;
    std::string watched;  // a directory watched afterwards
  } rows[] = {
      {"made and renamed at once",
       [](FakeTree& fs) {
         fs.Dir("/r/d2");
         fs.File("/r/d2/f");
         int r = fs.WatchOf("/r");
         return std::vector{Ev(r, kWatchCreated | kDir, "d"), Ev(r, kWatchMovedFrom | kDir, "d", 1),
                            Ev(r, kWatchMovedTo | kDir, "d2", 1)};
       },
       {{1, "d"}, {4, "d"}, {5, "d2"}, {1, "d2/f"}},
       "d2"},
      {"made in a watched folder that is renamed at once",
       [](FakeTree& fs) {
         // The creation is named under stage, whose watch has already followed the rename;
         // stage/sub is unsettled until the rename carries it to final/sub.
         int r = fs.WatchOf("/r"), stage = fs.WatchOf("/r/stage");
         fs.Rename("/r/stage", "/r/final");
         fs.Dir("/r/final/sub");
         fs.File("/r/final/sub/f");
         return std::vector{Ev(stage, kWatchCreated | kDir, "sub"), Ev(r, kWatchMovedFrom | kDir, "stage", 2),
                            Ev(r, kWatchMovedTo | kDir, "final", 2)};
       },
       {{1, "stage/sub"}, {4, "stage"}, {5, "final"}, {1, "final/sub/f"}},
       "final/sub"},
      {"moved in and renamed at once",
       [](FakeTree& fs) {
         // The move-in has no first half, so it is an addition; t is gone, and when the rename
         // pairs, Settle lists t2 and u below it.
         fs.Dir("/r/t2");
         fs.Dir("/r/t2/u");
         fs.File("/r/t2/u/f");
         int r = fs.WatchOf("/r");
         return std::vector{Ev(r, kWatchMovedTo | kDir, "t", 3), Ev(r, kWatchMovedFrom | kDir, "t", 4),
                            Ev(r, kWatchMovedTo | kDir, "t2", 4)};
       },
       {{1, "t"}, {4, "t"}, {5, "t2"}, {1, "t2/u"}, {1, "t2/u/f"}},
       "t2/u"},
      {"renamed between its watch and its listing",
       [](FakeTree& fs) {
         fs.Dir("/r/d");
         fs.File("/r/d/f");
         // Renames right after the watch of /r/d is added, so the listing fails with ENOENT: the
         // watch is dropped, and d waits for the rename.
         fs.after_add_ = [&fs](const std::string& path) {
           if (path == "/r/d") fs.Rename("/r/d", "/r/d2");
         };
         int r = fs.WatchOf("/r");
         return std::vector{Ev(r, kWatchCreated | kDir, "d"), Ev(r, kWatchMovedFrom | kDir, "d", 5),
                            Ev(r, kWatchMovedTo | kDir, "d2", 5)};
       },
       {{1, "d"}, {4, "d"}, {5, "d2"}, {1, "d2/f"}},
       "d2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    World w;
    ASSERT_EQ(w.tree.Start(), 0);
    auto batch = row.act(w.fs);
    EXPECT_EQ(w.Feed(batch), row.expected);
    int watch = w.fs.WatchOf("/r/" + row.watched);
    ASSERT_NE(w.tree.PathOf(watch), nullptr);
    EXPECT_EQ(*w.tree.PathOf(watch), row.watched);
    // Every watch the fake holds is one the engine knows, so none was left behind.
    EXPECT_EQ(w.fs.LiveWatches(), w.tree.WatchCount()) << "a watch left behind";
    // A creation through the settled watch is named under the new path.
    EXPECT_EQ(w.Feed({Ev(watch, kWatchCreated, "g")}), (std::vector<Change>{{1, row.watched + "/g"}}));
    EXPECT_FALSE(w.tree.TakeLost());
  }
}

TEST(TreeWatch, ChangesAreLostWhenADirectoryThatIsThereCannotBeWatched) {
  struct Row {
    const char* name;
    std::function<void(FakeTree&)> before_start;
    std::function<void(FakeTree&)> before_batch;
    bool lost;
  } rows[] = {
      {"gone before its watch", [](FakeTree&) {}, [](FakeTree&) {}, false},
      {"not watchable", [](FakeTree&) {},
       [](FakeTree& fs) {
         fs.Dir("/r/d");
         // EACCES is neither a vanished directory nor a resource limit: the directory is skipped,
         // and changes count as lost.
         fs.refuse_["/r/d"] = EACCES;
       },
       true},
      {"not watchable at the start", [](FakeTree& fs) { fs.refuse_["/r/stage"] = EACCES; }, [](FakeTree&) {},
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    World w;
    row.before_start(w.fs);
    ASSERT_EQ(w.tree.Start(), 0);
    row.before_batch(w.fs);
    w.Feed({Ev(w.fs.WatchOf("/r"), kWatchCreated | kDir, "d")});
    EXPECT_EQ(w.tree.TakeLost(), row.lost);
    EXPECT_FALSE(w.tree.TakeLost()) << "answered once";
  }
}

// Without subtree, WatchNew returns at once, so a new directory gets no watch and is not listed.
TEST(TreeWatch, FolderOnlyWatchIgnoresSubdirectories) {
  FakeTree fs;
  fs.Dir("/r");
  fs.Dir("/r/a");
  TreeWatch tree(fs, "/r", false);
  ASSERT_EQ(tree.Start(), 0);
  EXPECT_EQ(tree.WatchCount(), 1u);
  fs.Dir("/r/n");
  fs.File("/r/n/f");
  ChangeList out;
  ASSERT_TRUE(tree.Translate({Ev(fs.WatchOf("/r"), kWatchCreated | kDir, "n")}, out));
  EXPECT_EQ(Plain(out), (std::vector<Change>{{1, "n"}}));
  EXPECT_EQ(tree.WatchCount(), 1u);
}

// ---------------------------------------------------------------------------
// On the kernel

TEST(InotifyTreeWatcher, DeletedSubdirectoryLeavesNoWatch) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.Path("s/t"));
  auto watcher = InotifyTreeWatcher::Start(dir.path(), TreeWatcher::Scope::Subtree);
  ASSERT_TRUE(watcher);
  // The root, s and s/t.
  EXPECT_EQ((*watcher)->tree().WatchCount(), 3u);
  std::filesystem::remove_all(dir.Path("s"));
  ChangeList changes;
  EXPECT_TRUE(testsupport::WaitFor([&] {
    if ((*watcher)->IsPending()) (*watcher)->Fetch(changes);
    return (*watcher)->tree().WatchCount() == 1;
  }));
  std::vector<Change> seen = Plain(changes);
  auto t = std::find(seen.begin(), seen.end(), Change{2, "s/t"});
  // The removal of s/t must be seen, and the removal of s after it.
  EXPECT_TRUE(t != seen.end() && std::find(t, seen.end(), Change{2, "s"}) != seen.end());
}

}  // namespace
}  // namespace zorvplatform::os::linux_backend
