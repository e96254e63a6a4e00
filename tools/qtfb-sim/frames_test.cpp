// The simulator's copy of the panel holds what the program reported, row for
// row, and nothing it wrote without an update.
#include "tools/qtfb-sim/frames.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace vantrel::tools {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A bare client of the stand-in: init, then pixels and update messages.
struct rawClient {
  int fd = -1;
  std::uint8_t* shm = nullptr;
  std::size_t size = 0;

  bool connect(const std::string& path, std::uint8_t format) {
    fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    std::uint8_t init[24] = {};
    init[8] = format;
    if (::send(fd, init, 24, 0) != 24) return false;
    std::uint8_t r[32];
    if (::recv(fd, r, 32, 0) != 32) return false;
    std::int32_t id;
    std::memcpy(&id, r + 8, 4);
    std::memcpy(&size, r + 16, 8);
    return true;
  }
  bool map(const std::string& shmPath) {
    int f = ::open(shmPath.c_str(), O_RDWR);
    if (f < 0) return false;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, f, 0);
    ::close(f);
    if (p == MAP_FAILED) return false;
    shm = static_cast<std::uint8_t*>(p);
    return true;
  }
  void update(bool full, int x = 0, int y = 0, int w = 0, int h = 0, int kind = -1) {
    std::uint8_t m[24] = {1};
    std::int32_t v[5] = {kind >= 0 ? kind : full ? 0 : 1, x, y, w, h};
    std::memcpy(m + 4, v, sizeof v);
    ASSERT_EQ(::send(fd, m, 24, 0), 24);
  }
  ~rawClient() {
    if (shm) ::munmap(shm, size);
    if (fd >= 0) ::close(fd);
  }
};

TEST(FrameCopy, HoldsOnlyReportedRowsAtThePanelsOwnWidth) {
  std::string dir = (fs::temp_directory_path() / "frames_XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  // The Move turned sideways: 1696x954 rows in the 1620x2160 memory of format 3.
  frameCopy frames(1696, 954);
  std::atomic<Server*> live{nullptr};
  std::atomic<int> seen{0};
  ServerOptions o;
  o.socketPath = dir + "/qtfb.sock";
  o.shmDir = dir;
  o.onMessage = [&](const ClientMessage& m) {
    frames.onMessage(m, *live.load());
    ++seen;
  };
  auto s = Server::Start(std::move(o));
  ASSERT_TRUE(s.has_value()) << s.error();
  live = s->get();

  rawClient c;
  ASSERT_TRUE(c.connect(dir + "/qtfb.sock", 3));
  ASSERT_TRUE((*s)->WaitConnected(5s));
  ASSERT_TRUE(c.map((*s)->ShmPath()));
  const std::size_t row = 2 * 1696;

  EXPECT_FALSE(frames.last().has_value()) << "no frame before the first full update";
  std::memset(c.shm, 0x00, row * 954);  // black, written but not yet reported
  EXPECT_FALSE(frames.waitFirst(50ms));
  c.update(true);
  ASSERT_TRUE(frames.waitFirst(5s));
  auto f = frames.last();
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->width, 1696);
  EXPECT_EQ(f->height, 954);
  EXPECT_EQ(std::count(f->rgb565.begin(), f->rgb565.end(), 0), static_cast<long>(row * 954));

  // Rows 10 to 19 reported, rows 20 to 29 written but not: only the first show.
  std::memset(c.shm + row * 10, 0xFF, row * 20);
  c.update(false, 0, 10, 1696, 10);
  // A partial update reaching past the panel is cut to it.
  c.update(false, 0, 950, 1696, 100);
  // An update of a kind the server does not know is ignored, as it does.
  c.update(false, 0, 20, 1696, 10, 2);
  for (int i = 0; i < 500 && seen < 4; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(seen, 4);
  EXPECT_EQ(frames.updates(), 3u);
  f = frames.last();
  auto white = [&](int y) {
    return std::all_of(f->rgb565.begin() + row * y, f->rgb565.begin() + row * (y + 1),
                       [](std::uint8_t b) { return b == 0xFF; });
  };
  EXPECT_FALSE(white(9));
  EXPECT_TRUE(white(10));
  EXPECT_TRUE(white(19));
  EXPECT_FALSE(white(20)) << "written but never reported";
  const auto rgb = f->rgb();
  ASSERT_EQ(rgb.size(), 3u * 1696 * 954);
  EXPECT_EQ(rgb[3 * 1696 * 10], 255);
  EXPECT_EQ(rgb[3 * 1696 * 20], 0);

  (*s)->CloseConnection();
  s->reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantrel::tools
