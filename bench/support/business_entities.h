// Business entities of about 1 KB of JSON each, as a typical catalog entry,
// for the benchmarks that serve a large catalog.
#pragma once

#include <cstdio>
#include <string>

#include "models/catalog.h"

namespace vesk::bench {

// Builds entity i from i alone, so the same i always gives the same record. INN and OGRN add i to
// fixed bases, so different non-negative i give different values.
inline models::BusinessEntity BenchEntity(int i) {
  models::BusinessEntity b;
  char guid[40];
  // i is converted to unsigned, so the first field wraps modulo 2^32. For i=1 this gives
  // "9e3779b1-0001-4001-8000-000000000001", 36 characters plus the terminator, which fits in 40.
  std::snprintf(guid, sizeof guid, "%08x-%04x-4%03x-8%03x-%012x", i * 2654435761u, i & 0xffff, i & 0xfff,
                (i >> 12) & 0xfff, i);
  b.GUID = guid;
  // UUID repeats GUID, so the two always match.
  b.UUID = guid;
  b.Active = b.Last = true;
  b.Status = "ACTIVE";
  b.Name = "ООО \"Ромашка\" №" + std::to_string(i);
  b.FullName = "ООО \"Ромашка и партнёры\" №" + std::to_string(i);
  b.INN = std::to_string(7700000000LL + i);
  b.KPP = "770101001";
  b.OGRN = std::to_string(1027700000000LL + i);
  b.IncorporationForm = {"f3a1", "Общество с ограниченной ответственностью", "12300", "ООО"};
  b.JuridicalAddress.Country = {"c1", "74a3cbb1-56fa-94f3-ab3f-e8db4940d96b", "Российская Федерация"};
  b.JuridicalAddress.Region = {"r1", "0c5b2444-70a0-4932-980c-b4dc0d3f02b5", "г. Москва"};
  // House cycles through 0..199, and AddressView ends with that same number.
  b.JuridicalAddress.House = std::to_string(i % 200);
  b.JuridicalAddress.PostIndex = "125009";
  b.JuridicalAddress.AddressView =
      "125009, Российская Федерация, г. Москва, ул. Тверская, д. " + b.JuridicalAddress.House;
  return b;
}

}  // namespace vesk::bench
