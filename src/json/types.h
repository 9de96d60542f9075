// The types the library compiles its writer and reader for, once, so that
// no user recompiles the visitor templates: every record, and the few other
// shapes that REST answers and bodies take.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/records.h"

namespace vesk::json {

// GET of the remote enterprise list: null when the answer had none.
using Enterprises = std::optional<std::vector<models::Enterprise>>;
// The own enterprises, null when the own business entity is not stored.
using MyEnterprises = std::optional<std::map<std::string, models::MyEnterprise>>;
// The own business entity, null when it is not stored.
using OwnBusinessEntity = std::optional<models::MyBusinessEntity>;

// X(type) for every listed type.
#define VESK_JSON_TYPES(X)                            \
  X(models::UUIDGUID)                                 \
  X(models::UUIDGUIDName)                             \
  X(models::UGALSCUN)                                 \
  X(models::TotalCountOffset)                         \
  X(models::Activity)                                 \
  X(models::Address)                                  \
  X(models::OwnerJuridicalAddress)                    \
  X(models::Owner)                                    \
  X(models::TransportNumber)                          \
  X(models::TransportInfo)                            \
  X(models::ConsignorConsignee)                       \
  X(models::ReferencedDocument)                       \
  X(models::LaboratoryResearch)                       \
  X(models::Discrepancy)                              \
  X(models::ProductItem)                              \
  X(models::Package)                                  \
  X(models::RoutePoint)                               \
  X(models::Batch)                                    \
  X(models::CertifiedConsignment)                     \
  X(models::VetDocument)                              \
  X(models::StockEntry)                               \
  X(models::BusinessEntity)                           \
  X(models::Enterprise)                               \
  X(models::Country)                                  \
  X(models::Region)                                   \
  X(models::Unit)                                     \
  X(models::Purpose)                                  \
  X(models::Application)                              \
  X(models::MyEnterprise)                             \
  X(models::MyBusinessEntity)                         \
  X(models::RunLevelSettings)                         \
  X(models::RunLevel)                                 \
  X(models::EnumsType)                                \
  X(models::VeskDateYearMonthDay)                     \
  X(models::VeskDateFirstSecond)                      \
  X(models::incoming::AccompanyingForms)              \
  X(models::incoming::Delivery)                       \
  X(models::incoming::Inspection)                     \
  X(models::incoming::DeliveryFacts)                  \
  X(models::ProcessIncomingConsignmentRequest)        \
  X(models::stockEntry)                               \
  X(models::stockDiscrepancy)                         \
  X(models::discrepancyReport)                        \
  X(models::resolveDiscrepancyRequest)                \
  X(models::outgoing::Consignment)                    \
  X(models::outgoing::Authentication)                 \
  X(models::outgoing::AccompanyingForms)              \
  X(models::outgoing::Delivery)                       \
  X(models::PrepareOutgoingConsignmentRequest)        \
  X(std::string)                                      \
  X(float)                                            \
  X(models::VeskTime)                                 \
  X(std::vector<std::string>)                         \
  X(std::vector<models::Application>)                 \
  X(std::vector<models::VetDocument>)                 \
  X(std::vector<models::StockEntry>)                  \
  X(std::vector<models::Enterprise>)                  \
  X(Enterprises)                                      \
  X(MyEnterprises)                                    \
  X(OwnBusinessEntity)

}  // namespace vesk::json
