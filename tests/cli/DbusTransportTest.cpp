/*
 * Runs the shared DDE client contract tests against the libdbus client by giving them one function
 * that connects it and one that pumps its messages.
 */
#include "cli/DbusTransport.h"
#include "support/DdeClientContract.h"

namespace quorvex::test {
namespace {

// GoogleTest appends the name to each test's name, so it must stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(Libdbus, DdeClientOverBus,
                         ::testing::Values(DdeClientMaker{
                             "libdbus",
                             [](const std::string& address) -> std::unique_ptr<DdeBusClient> {
                               return makeDbusDdeClient(address);
                             },
                             [](DdeBusClient& client, int ms) {
                               client.processMessages(std::chrono::milliseconds(ms));
                             }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvex::test
