// The store's contract, kept by the pair's own object and by a wrapper over it that changes
// nothing.
#include "core/DatabaseWrapper.h"
#include "support/DatabaseContract.h"

namespace quorvex::test {
namespace {

// A wrapper that overrides nothing, owning the pair it hands everything to.
class PlainWrapper final : public DatabaseWrapper {
 public:
  explicit PlainWrapper(std::unique_ptr<ReferenceDatabase> pair)
      : DatabaseWrapper(*pair), pair_(std::move(pair)) {}

 private:
  std::unique_ptr<ReferenceDatabase> pair_;
};

INSTANTIATE_TEST_SUITE_P(
    Store, DatabaseContract,
    ::testing::Values(DatabaseMaker{"Plain",
                                    [](std::unique_ptr<ReferenceDatabase> pair)
                                        -> std::unique_ptr<Database> { return pair; }},
                      DatabaseMaker{
                          "Wrapped",
                          [](std::unique_ptr<ReferenceDatabase> pair) -> std::unique_ptr<Database> {
                            return std::make_unique<PlainWrapper>(std::move(pair));
                          }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex::test
