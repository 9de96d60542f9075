// Remote names on standard error: the enterprise listing at start and the
// log lines about each enterprise keep one line per entry, whatever line
// breaks and terminal codes the remote service puts into a name.
#include "pipeline/fixture.h"
#include "support/capture.h"

namespace vesk::application::testing {
namespace {

using EnterpriseListing = Pipeline;

// A line break that would start a forged fatal line, and a C1 control
// sequence introducer (which XML allows as a character) that would clear the
// screen.
constexpr std::string_view kName = "Ферма&#10;FATA[0000] forged&#xA;time=x level=fatal msg=forged\xC2\x9B" "2J";
constexpr std::string_view kAddress = "ул. Полевая\nlevel=fatal";

std::string OneEnterprisePage(const std::string& guid) {
  return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
         "<ws:getActivityLocationListResponse xmlns:ws=\"urn:ws\" xmlns:dt=\"urn:dt\" xmlns:bs=\"urn:bs\">"
         "<dt:activityLocationList total=\"1\" count=\"1\" offset=\"0\"><dt:location><dt:enterprise>"
         "<bs:guid>" + guid + "</bs:guid><bs:active>true</bs:active><dt:name>" + std::string(kName) +
         "</dt:name><dt:address><dt:addressView>" + std::string(kAddress) + "</dt:addressView></dt:address>"
         "</dt:enterprise></dt:location></dt:activityLocationList></ws:getActivityLocationListResponse>"
         "</s:Body></s:Envelope>";
}

TEST_F(EnterpriseListing, RemoteNamesStayOnTheirLineAndCannotDriveTheTerminal) {
  ASSERT_FALSE(mybe_repo_->Delete(mybe_repo_->FetchByGUID(sandbox().issuer()).value()));
  sandbox().Inject(Injection::Status(200, OneEnterprisePage(Enterprise(0)), "text/xml")
                       .On("", "getActivityLocationListRequest"));
  vesk::testing::CapturedLog log(log::Level::kInfo);
  vesk::testing::CapturedStderr err;
  ASSERT_FALSE(mybe_->CheckActivityLocationList(sandbox().issuer()));
  const std::string printed = err.Text();
  const std::string lines = log.Text();

  EXPECT_NE(printed.find("Список площадок:\n" + Enterprise(0) +
                         " Ферма\\nFATA[0000] forged\\ntime=x level=fatal msg=forged\\u009b2J"
                         " ул. Полевая\\nlevel=fatal\n"),
            std::string::npos)
      << printed;
  for (const std::string* text : {&printed, &lines}) {
    EXPECT_EQ(text->find("\nFATA"), std::string::npos) << *text;
    EXPECT_EQ(text->find("\nlevel=fatal"), std::string::npos) << *text;
    EXPECT_EQ(text->find("\xC2\x9B"), std::string::npos) << *text;
  }
  EXPECT_NE(lines.find("Предприятие активно " + Enterprise(0) + "Ферма\\n"), std::string::npos) << lines;
}

}  // namespace
}  // namespace vesk::application::testing
