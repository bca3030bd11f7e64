// Runs a test executable's cases under the locale that LV_TEST_LOCALE names
// (unset: the C locale every program starts in), as the program runs under
// the performer's: Qt sets every category from the environment. A locale the
// system lacks is made for the tests alone (make_locale.sh, into
// LV_TEST_LOCALE_DIR); where it cannot be made, every case is skipped with
// the reason.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

namespace lvtest {
namespace {

constexpr int kCannotMake = 77;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class TestLocale : public testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("LV_TEST_LOCALE");
    if (name == nullptr || *name == '\0') return;
    std::string why;
    if (!Use(name, &why)) GTEST_SKIP() << "the locale " << name << " cannot be had here: " << why;
    std::printf("Running under the locale %s\n", name);
  }

 private:
  static bool Use(const std::string& name, std::string* why) {
    const std::string command = "sh " + Quoted(LV_MAKE_LOCALE_SCRIPT) + " " + Quoted(name) + " " +
                                Quoted(LV_TEST_LOCALE_DIR) + " 2>&1";
    FILE* made = popen(command.c_str(), "r");
    if (made == nullptr) {
      *why = "make_locale.sh did not start";
      return false;
    }
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, made) != nullptr) output += buffer;
    const int status = pclose(made);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      *why = WIFEXITED(status) && WEXITSTATUS(status) == kCannotMake ? output : "make_locale.sh failed: " + output;
      return false;
    }
    if (!output.empty()) setenv("LOCPATH", output.c_str(), 1);
    if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
      *why = "setlocale refused it";
      return false;
    }
    return true;
  }
};

const testing::Environment* const kTestLocale = testing::AddGlobalTestEnvironment(new TestLocale);

}  // namespace
}  // namespace lvtest
