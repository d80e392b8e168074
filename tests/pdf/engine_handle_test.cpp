#include "pdf/engine_handle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace qm::pdf {
namespace {

// Stand-ins for engine handles: the owner closes them through this, which records them.
std::vector<int*> closed;
void close_recorded(int* handle) { closed.push_back(handle); }
using Owned = EngineHandle<int*, close_recorded>;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(EngineHandle, EachHandleIsClosedOnceByItsLastOwnerUnlessReleased) {
  int a = 0, b = 0, c = 0, d = 0;
  closed.clear();
  {
    Owned first(&a);
    Owned moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(moved.get(), &a);
    EXPECT_THAT(closed, IsEmpty());

    Owned other(&b);
    other = std::move(moved);  // b's owner takes a: b is closed now
    EXPECT_THAT(closed, ElementsAre(&b));
    EXPECT_EQ(other.get(), &a);

    Owned handed(&c);
    EXPECT_EQ(handed.release(), &c);  // a page took it over
    EXPECT_FALSE(handed);

    Owned replaced(&d);
    replaced.reset();
    EXPECT_THAT(closed, ElementsAre(&b, &d));
  }
  EXPECT_THAT(closed, ElementsAre(&b, &d, &a));
}

}  // namespace
}  // namespace qm::pdf
