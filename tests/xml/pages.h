// A catalog list answer as the enterprise service sends it: an enterprise
// page of any size, pretty-printed, namespaced, with Cyrillic text and
// entities, and the record each entry must decode to. Shared by the tests
// and the decoding benchmark.
#pragma once

#include <string>

#include "catalog/answers.h"
#include "models/catalog.h"

namespace vesk::xml::testing {

// Builds one <dt:location> entry whose ids, name, enterprise number, house, address view and INN
// all carry the decimal text of i, so the entries of one page differ. The fragment uses the bs and
// dt prefixes without declaring them, so it only resolves inside an element that declares both, as
// EnterprisePage does. It also holds an entity-quoted name, a numeric character reference, an
// &amp; in the activity name and a date split across lines.
inline std::string EnterpriseXml(int i) {
  const std::string n = std::to_string(i);
  // The updateDate text is surrounded by line breaks, and ExpectedEnterprise expects the same
  // time, so decoding has to ignore that whitespace.
  return R"(
        <dt:location>
          <dt:enterprise>
            <bs:uuid>0f3b6a52-)" + n + R"(-4c8e-9e0a-2b7d5c1e4f60</bs:uuid>
            <bs:guid>ab41c2d7-)" + n + R"(-46f1-8a3c-7e5d9b0c1f22</bs:guid>
            <bs:active>true</bs:active>
            <bs:last>true</bs:last>
            <bs:status>100</bs:status>
            <bs:createDate>2015-03-27T13:16:30+03:00</bs:createDate>
            <bs:updateDate>
2019-11-05T10:31:12+03:00
</bs:updateDate>
            <dt:name>ООО &quot;Молочный завод &#8470;)" + n + R"(&quot;</dt:name>
            <dt:type>1</dt:type>
            <dt:numberList>
              <dt:enterpriseNumber>RU 50-)" + n + R"(-12</dt:enterpriseNumber>
            </dt:numberList>
            <dt:address>
              <dt:country><bs:uuid>72a84b51-5c5e-11e1-b9b7-001966f192f1</bs:uuid><bs:guid>74a3cbb1-56fa-94f3-ab3f-e8db4940d96b</bs:guid><dt:name>Российская Федерация</dt:name></dt:country>
              <dt:region><bs:uuid>a9e6c1f3-5b1a-4e2c-9c2a-1f1e7d2b3c4d</bs:uuid><bs:guid>29251dcf-00a1-4e34-98d4-5c47484a36d4</bs:guid><dt:name>Московская обл.</dt:name></dt:region>
              <dt:locality><bs:uuid>0c5b2444-70a0-4932-980c-b4dc0d3f02b5</bs:uuid><bs:guid>33c1d4f5-9b68-4bcb-8e44-2d5a0b5d8f41</bs:guid><dt:name>г. Раменское</dt:name></dt:locality>
              <dt:street><bs:uuid>7c3d2e1f-0a9b-4c8d-8e7f-6a5b4c3d2e1f</bs:uuid><bs:guid>1f2e3d4c-5b6a-4798-8a9b-0c1d2e3f4a5b</bs:guid><dt:name>ул. Михалевича</dt:name></dt:street>
              <dt:house>)" + n + R"(</dt:house>
              <dt:postIndex>140100</dt:postIndex>
              <dt:addressView>140100, Московская обл., г. Раменское, ул. Михалевича, д. )" + n + R"(</dt:addressView>
            </dt:address>
            <dt:activityList>
              <dt:name>Переработка молока &amp; производство молочной продукции</dt:name>
            </dt:activityList>
            <dt:owner>
              <bs:uuid>5d8e1a2b-)" + n + R"(-4f3c-9d0e-8a7b6c5d4e3f</bs:uuid>
              <bs:guid>c1d2e3f4-)" + n + R"(-4b6c-8d9e-0f1a2b3c4d5e</bs:guid>
              <dt:juridicalAddress><dt:addressView>140100, Московская обл., г. Раменское</dt:addressView></dt:juridicalAddress>
            </dt:owner>
            <dt:officialRegistration>
              <dt:businessEntity><dt:inn>50400)" + n + R"(</dt:inn></dt:businessEntity>
              <dt:kpp>504001001</dt:kpp>
            </dt:officialRegistration>
            <dt:registryStatus>RS_CONFIRMED</dt:registryStatus>
          </dt:enterprise>
        </dt:location>)";
}

// Mirrors EnterpriseXml(i) field by field, with each entity written as the character it decodes
// to: &quot; as a double quote, &#8470; as №, &amp; as &. For i = 7 the UUID is
// "0f3b6a52-7-4c8e-9e0a-2b7d5c1e4f60" and the INN is "504007".
inline models::Enterprise ExpectedEnterprise(int i) {
  const std::string n = std::to_string(i);
  models::Enterprise e;
  e.UUID = "0f3b6a52-" + n + "-4c8e-9e0a-2b7d5c1e4f60";
  e.GUID = "ab41c2d7-" + n + "-46f1-8a3c-7e5d9b0c1f22";
  e.Active = true;
  e.Last = true;
  e.Status = "100";
  // The +03:00 offset in the text is given in seconds here, 3 * 3600 = 10800.
  e.CreateDate = models::VeskTime::Date(2015, 3, 27, 13, 16, 30, 0, 3 * 3600);
  e.UpdateDate = models::VeskTime::Date(2019, 11, 5, 10, 31, 12, 0, 3 * 3600);
  e.Name = "ООО \"Молочный завод №" + n + "\"";
  e.Type = 1;
  // One number entry, matching the single dt:enterpriseNumber element.
  e.NumberList = {{{"RU 50-" + n + "-12"}}};
  e.Address.Country = {"72a84b51-5c5e-11e1-b9b7-001966f192f1", "74a3cbb1-56fa-94f3-ab3f-e8db4940d96b",
                       "Российская Федерация"};
  e.Address.Region = {"a9e6c1f3-5b1a-4e2c-9c2a-1f1e7d2b3c4d", "29251dcf-00a1-4e34-98d4-5c47484a36d4",
                      "Московская обл."};
  e.Address.Locality = {"0c5b2444-70a0-4932-980c-b4dc0d3f02b5", "33c1d4f5-9b68-4bcb-8e44-2d5a0b5d8f41",
                        "г. Раменское"};
  e.Address.Street = {"7c3d2e1f-0a9b-4c8d-8e7f-6a5b4c3d2e1f", "1f2e3d4c-5b6a-4798-8a9b-0c1d2e3f4a5b",
                      "ул. Михалевича"};
  e.Address.House = n;
  e.Address.PostIndex = "140100";
  e.Address.AddressView = "140100, Московская обл., г. Раменское, ул. Михалевича, д. " + n;
  // The &amp; in the XML activity name arrives as a plain &.
  e.ActivityList = {{{"Переработка молока & производство молочной продукции"}}};
  e.Owner.UUID = "5d8e1a2b-" + n + "-4f3c-9d0e-8a7b6c5d4e3f";
  e.Owner.GUID = "c1d2e3f4-" + n + "-4b6c-8d9e-0f1a2b3c4d5e";
  e.Owner.JuridicalAddress.AddressView = "140100, Московская обл., г. Раменское";
  e.OfficialRegistration.BusinessEntity.INN = "50400" + n;
  e.OfficialRegistration.KPP = "504001001";
  e.RegistryStatus = "RS_CONFIRMED";
  return e;
}

// The full-list answer with entries offset .. offset+count-1.
inline std::string EnterprisePage(int count, int total, int offset) {
  // Wraps entries offset through offset+count-1 in the envelope and writes the three arguments
  // unchanged into the list attributes, so total is never checked against count. For (3, 10, 4)
  // the page holds entries 4, 5 and 6 and says count="3" total="10" offset="4". The bs and dt
  // namespaces are declared on the response element so that every EnterpriseXml fragment resolves.
  std::string body = R"(<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/">
  <soapenv:Header/>
  <soapenv:Body>
    <ws:getEnterpriseListResponse xmlns:ws="http://schemas.test/schema/cdm/registry/ws-definitions/v2"
        xmlns:bs="http://schemas.test/schema/cdm/base" xmlns:dt="http://schemas.test/schema/cdm/dictionary/v2">
      <dt:enterpriseList count=")" + std::to_string(count) +
                     "\" total=\"" + std::to_string(total) + "\" offset=\"" + std::to_string(offset) + "\">";
  // A count of zero or less leaves the list element empty, though it still carries the attributes.
  for (int i = offset; i < offset + count; ++i) body += EnterpriseXml(i);
  body += R"(
      </dt:enterpriseList>
    </ws:getEnterpriseListResponse>
  </soapenv:Body>
</soapenv:Envelope>
)";
  return body;
}

// The envelope record of that answer.
struct EnterpriseListAnswer {
  // Filled from the enterpriseList element through the path given in describe below.
  catalog::EnterprisesList List;
};
// Binds List to a path from Body down to enterpriseList, with steps joined by '>' and written as
// local names: the soapenv and ws prefixes used in the page are not part of it, and the Envelope
// root is not named.
constexpr auto describe(meta::Tag<EnterpriseListAnswer>) {
  return meta::record<EnterpriseListAnswer>(
      "EnterpriseListAnswer",
      meta::field("List", &EnterpriseListAnswer::List, "Body>getEnterpriseListResponse>enterpriseList"));
}

}  // namespace vesk::xml::testing
