#!/usr/bin/env python3
"""Writes console/openapi.json, the OpenAPI 3.1 description of the gateway's
REST interface, which the console serves at /console/openapi.json.

The six catalogs share one family of routes, so the description is generated
rather than written out six times. Run it after changing a route; the routes
test (tests/app) checks the result against the router in both directions."""
import json
import pathlib

JSON = "application/json"
TEXT = "text/plain"
XML = "application/xml"
BINARY = "application/octet-stream"


def ref(name):
    return {"$ref": f"#/components/schemas/{name}"}


def body(schema, media=JSON):
    return {"content": {media: {"schema": schema}}}


def answer(description, schema=None, media=JSON):
    a = {"description": description}
    if schema is not None:
        a.update(body(schema, media))
    return a


def string_answer(text):
    return answer(f'the JSON string "{text}"', {"type": "string", "const": text})


ERROR = {"$ref": "#/components/responses/Error"}
ERRORS = {"403": {"$ref": "#/components/responses/Forbidden"}, "500": ERROR}


def param_refs(params):
    return [{"$ref": f"#/components/parameters/{p}"} for p in params]


def op(summary, responses, params=(), request=None, tag=None, errors=ERRORS):
    o = {"summary": summary, "responses": {**responses, **errors}}
    if params:
        o["parameters"] = param_refs(params)
    if request is not None:
        o["requestBody"] = {"required": True, **request}
        o["responses"].setdefault("422", {"$ref": "#/components/responses/Unreadable"})
    if tag:
        o["tags"] = [tag]
    return o


def list_queued(what, tag):
    """The answers of a route that queues a list of the enterprise's `what`."""
    return op(f"Queues the fetch of the enterprise's {what}", {
        "200": string_answer(""),
        "404": answer("the enterprise is not an own enterprise", ref("ResponseError")),
        "409": answer("nothing queued: the enterprise's lock of this kind is held while such a list runs, and after "
                      "one ended UNPROCESSABLE until an operator releases it; the message names the lock and its "
                      "release route", ref("ResponseError")),
    }, ["entguid"], tag=tag)


def applications():
    t = "Applications"
    return {
        "/applications": {
            "get": op("The application queue: API key masked, raw XML texts left out",
                      {"200": answer("every application", {"type": "array", "items": ref("Application")})}, tag=t),
            "post": op("Stores an application exactly as sent",
                       {"201": answer("the stored record", ref("Application"))},
                       request=body(ref("Application")), tag=t),
        },
        "/application/{id}": {
            "get": op("One application, the API key masked in it and in its texts",
                      {"200": answer("the application", ref("Application"))}, ["id"], tag=t),
        },
        "/applications/deleteAll": {
            "delete": op("Empties the queue, releasing the locks of the lists it held",
                         {"200": answer("empty body")}, tag=t,
                         errors={**ERRORS, "422": ERROR}),
        },
    }


def catalog(title, plural, one, operation):
    t = "Catalogs"
    record = ref("CatalogRecord")
    return {
        f"/{plural}": {"get": op(f"{title}: every stored record, as stored",
                                 {"200": answer("the records", {"type": "array", "items": record})}, tag=t)},
        f"/{one}": {"post": op(f"Stores a record of the {title.lower()} catalog",
                               {"201": answer("the stored record", record)}, request=body(record), tag=t)},
        f"/{one}/{{guid}}": {
            "get": op("A record from the store, else from the remote service",
                      {"200": answer("the record", record)}, ["guid"], tag=t),
            "delete": op("Deletes a stored record (a missing one too)", {"200": string_answer("deleted")}, ["guid"],
                         tag=t),
        },
        f"/{one}/{{guid}}/nocache": {
            "get": op("A record from the remote service, then stored", {"200": answer("the record", record)},
                      ["guid"], tag=t)},
        f"/{plural}/syncChanged": {
            "get": op("Starts the incremental synchronisation in the background",
                      {"200": string_answer(f"Get{operation}ChangesList started")}, tag=t)},
        f"/{plural}/syncAll": {
            "get": op("Starts the full synchronisation in the background",
                      {"200": string_answer(f"Get{operation}List started")}, tag=t)},
        f"/{plural}/syncResetTime": {
            "get": op("Sets the sync time ten years back", {"200": string_answer("SyncTime had been reset")}, tag=t)},
        f"/{plural}/syncTime": {
            "get": op("The time of the last synchronisation",
                      {"200": answer("the sync time", {"type": "string"}),
                       "404": answer("no sync time stored", {"type": "object", "maxProperties": 0})}, tag=t)},
    }


CATALOGS = [("Business entities", "businessEntities", "businessEntity", "BusinessEntity"),
            ("Enterprises", "enterprises", "enterprise", "Enterprise"),
            ("Countries", "countries", "country", "Country"),
            ("Units", "units", "unit", "Unit"),
            ("Regions", "regions", "region", "Region"),
            ("Purposes", "purposes", "purpose", "Purpose")]


def my_business_entity():
    t = "Own business entity"
    return {
        "/myBusinessEntity/enterprises": {
            "get": op("The own business entity with its enterprises, their counters and locks",
                      {"200": answer("the own business entity, or null when it is not stored",
                                     {"oneOf": [ref("MyBusinessEntity"), {"type": "null"}]})}, tag=t)},
        "/myBusinessEntity/getActivityLocationList": {
            "get": op("The own business entity's activity locations, from the remote service",
                      {"200": answer("the enterprises", {"type": "array", "items": ref("CatalogRecord")})}, tag=t)},
        "/myBusinessEntity/{entguid}/unlock/{type}": {
            "get": op("Releases a lock of an own enterprise",
                      {"200": answer('the text "unlocked"', {"type": "string", "const": "unlocked"}, TEXT),
                       "500": answer("empty text: the own business entity could not be read")},
                      ["entguid", "lockType"], tag=t, errors={"403": ERRORS["403"]})},
    }


def stored_one(word, param, noun, schema, tag, short=None):
    """One stored record of an enterprise, as JSON and as its XML view."""
    params = ["entguid", param]
    missing = {"404": ERROR}
    the = f"the {short or noun}"
    return {
        f"/myenterprise/{{entguid}}/{word}/{{{param}}}": {
            "get": op(f"One stored {noun}", {"200": answer(the, schema), **missing}, params, tag=tag)},
        f"/myenterprise/{{entguid}}/{word}XML/{{{param}}}": {
            "get": op(f"One stored {noun} as XML", {"200": answer(the, {"type": "string"}, XML), **missing}, params,
                      tag=tag)},
    }


def vet_documents():
    t = "Documents"
    doc = ref("VetDocument")
    return {
        "/myenterprise/{entguid}/vetdocuments/processIncoming": {
            "post": op("Queues the acceptance of incoming documents, one application each",
                       {"200": answer("empty body, whatever became of the documents")}, ["entguid"],
                       request=body({"type": "array", "items": {"type": "string"}}), tag=t)},
        "/myenterprise/{entguid}/vetdocuments/fetchAllIncomingFromVesk": {
            "get": list_queued("incoming documents", t)},
        **stored_one("vetdocument", "uuid", "document", doc, t),
        "/myenterprise/{entguid}/vetdocuments": {
            "get": op("The enterprise's stored documents with their display dates",
                      {"200": answer("the documents", {"type": "array", "items": doc})}, ["entguid"], tag=t)},
        "/myenterprise/{entguid}/vetdocuments/deleteAll": {
            "get": op("Deletes the enterprise's stored documents",
                      {"200": answer("empty body"), "422": answer("the error", {"type": "string"})},
                      ["entguid"], tag=t)},
    }


def stock_entries():
    t = "Stock"
    entry = ref("StockEntry")
    return {
        "/myenterprise/{entguid}/stockentries/GetStockEntryListOperation": {
            "get": list_queued("stock entries", t)},
        **stored_one("stockentry", "guid", "stock entry", entry, t, short="entry"),
        "/myenterprise/{entguid}/stockentries": {
            "get": op("The enterprise's stored stock entries",
                      {"200": answer("the entries", {"type": "array", "items": entry})}, ["entguid"], tag=t)},
        "/myenterprise/{entguid}/stockentry/{guid}/resolveDiscrepancy": {
            "post": op("Queues the resolution of a stock discrepancy with the counted volume",
                       {"200": string_answer(""), "404": ERROR},
                       ["entguid", "guid"], request=body(ref("Discrepancy")), tag=t)},
    }


def service():
    return {
        "/enums": {"get": op("The code tables", {"200": answer("the code tables", ref("Enums"))}, tag="Service")},
        "/metrics": {"get": op(
            "The metrics in the Prometheus text exposition format (version 0.0.4): the queue by type and status, "
            "the pipeline's counters, remote calls by service, operation and outcome, per catalog its records "
            "and freshness, per store file its size and pages, HTTP requests by route pattern and status",
            {"200": answer("the metrics", {"type": "string"}, "text/plain; version=0.0.4; charset=utf-8")},
            tag="Service")},
        "/settings": {
            "get": op("The run-level settings in force", {"200": answer("the settings", ref("RunLevel"))},
                      tag="Service"),
            "post": op("Validates, stores and puts new run-level settings in force",
                       {"200": string_answer("ok"),
                        "500": answer("the first failed check, e.g. \"worker pause should be in range 1-1000\"",
                                      ref("ResponseError"))},
                       request=body(ref("RunLevelSettings")), tag="Service"),
            "delete": op("Puts the defaults in force", {"200": string_answer("runlevel settings are set to default")},
                         tag="Service"),
        },
    }


def backups():
    """One route per store file, each streaming a copy of the file's state."""
    def backup(name):
        return op(f"A consistent copy of {name}: the state committed when the request arrived, streamed while the "
                  "service goes on working; it passes `vesk-store check`",
                  {"200": {"description": f"the store file, as an attachment named {name}; a transfer cut short "
                                          "has fewer bytes than its Content-Length",
                           "headers": {"Content-Disposition": {"schema": {
                               "type": "string", "const": f'attachment; filename="{name}"'}}},
                           **body({"type": "string", "contentMediaType": BINARY}, BINARY)}},
                  tag="Backup")
    return {f"/backup/{name}": {"get": backup(name)} for name in ["vesk.db", "catalog.db", "settings.db"]}


def console():
    public = {"security": [], "tags": ["Console"]}

    def static(summary, responses, params=()):
        o = {"summary": summary, "responses": responses, **public}
        if params:
            o["parameters"] = param_refs(params)
        return {"get": o, "head": {**o, "summary": summary + " (headers only)"}}

    file_answers = {"200": answer("the file, with its ETag"),
                    "304": answer("the version named in If-None-Match is current")}
    return {
        "/": static("Sends the browser on to the console, /console/",
                    {"301": answer("Location: /console/")}),
        "/console": static("Sends the browser on to /console/",
                           {"301": answer("Location: /console/")}),
        "/console/": static("The console's page, served without the key", file_answers),
        "/console/{file}": static("A file of the console (this description among them), served without the key",
                                  {**file_answers, "403": {"$ref": "#/components/responses/Forbidden"}}, ["file"]),
        "/ws": {"get": {
            "summary": "The live log over WebSocket: send the admin key as the first message, then receive the "
                       "info-level log lines as text messages, each holding the lines logged since the one before, "
                       "a line break apart. A wrong key, or none within 10 s, is closed with "
                       "1008 (policy violation) and sent nothing. A reader that falls behind receives "
                       "\"… N lines dropped\" in place of the lines it lost.",
            "security": [], "tags": ["Live log"],
            "responses": {"101": answer("switching to WebSocket"),
                          "404": answer("a request without the upgrade", ref("ResponseError"))}}},
    }


def schemas():
    s = lambda t: {"type": t}
    time = {"type": "string", "description": "a point in time of the remote service"}
    return {
        "ResponseError": {"type": "object", "properties": {"message": s("string")}, "required": ["message"]},
        "Application": {"type": "object", "properties": {
            **{f: s("string") for f in ["Id", "Type", "ReferencedDocumentID", "EnterpriseGUID", "ApiKey"]},
            **{f: s("integer") for f in ["Attempts", "Total", "Count", "Offset"]},
            **{f: s("string") for f in ["ApplicationID", "Status", "ServiceId", "IssuerId"]},
            "IssueDate": time, "RcvDate": time,
            **{f: s("string") for f in ["ErrorCode", "ErrorValue", "DataRawXML", "RequestRawXML", "ResponseRawXML",
                                        "GetResultRequestRawXML", "ResultRawXML"]}}},
        "RunLevelSettings": {"type": "object", "properties": {
            **{f: s("integer") for f in ["CatalogCount", "JournalCount", "VDCount", "WorkerPause"]},
            "RemoveCompletedApplications": s("boolean"),
            "JournalStartDate": {"type": "string", "description": "YYYY-MM-DD"}, "JournalEndTime": time,
            "VDStartDate": {"type": "string", "description": "YYYY-MM-DD"}, "VDEndDate": time,
            "SetProcessIncomingDate": s("boolean"),
            "VetInspectionResult": {"enum": ["UNSUPERVISED", "CORRESPONDS", "MISMATCH"]},
            "ExpiryDateAsFirstDate": s("boolean"),
            "Transports": {"type": ["array", "null"], "items": s("object")},
            "Purposes": {"type": ["array", "null"], "items": ref("CatalogRecord")},
            "TransportStorageType": s("string"),
            "Discrepancy": {"type": ["array", "null"], "items": s("object")}}},
        "RunLevel": {"type": "object", "properties": {"S": ref("RunLevelSettings"), "Enterprise": s("null")}},
        "Enums": {"type": "object", "properties": {
            "TransportTypes": {"type": "object", "additionalProperties": s("string")},
            "DocumentTypes": {"type": "object", "additionalProperties": s("string")},
            "VetInspectionResults": {"type": "array", "items": s("string")}}},
        "CatalogRecord": {"type": "object", "description": "a record of a reference catalog in its JSON form",
                          "properties": {"UUID": s("string"), "GUID": s("string"), "Name": s("string"),
                                         "Active": s("boolean"), "Last": s("boolean")}},
        "MyEnterprise": {"type": "object", "properties": {
            **{f: s("string") for f in ["GUID", "AddressView", "Name"]},
            "LockGetIncomingVD": s("boolean"), "LockGetStockEntry": s("boolean"),
            "TotalIncomingVD": s("integer"), "TotalStockEntries": s("integer")}},
        "MyBusinessEntity": {"type": "object", "properties": {
            "SyncTime": time, "GUID": s("string"),
            "Enterprises": {"type": ["object", "null"], "additionalProperties": ref("MyEnterprise")}}},
        "VetDocument": {"type": "object", "description": "an incoming veterinary document in its JSON form",
                        "properties": {**{f: s("string") for f in ["LocalStatus", "ApplicationID", "DateOfProduction",
                                                                   "ExpiryDate", "UUID", "IssueDate"]},
                                       "CertifiedConsignment": s("object")}},
        "StockEntry": {"type": "object", "description": "a stock entry in its JSON form",
                       "properties": {**{f: s("string") for f in ["EnterpriseGUID", "UUID", "GUID", "EntryNumber"]},
                                      "Batch": s("object")}},
        "Discrepancy": {"type": "object", "properties": {"Volume": {"type": "number", "minimum": 0}},
                        "required": ["Volume"]},
    }


def path_param(name, description, key=None):
    return key or name, {"name": name, "in": "path", "required": True, "schema": {"type": "string"},
                         "description": description}


def main():
    paths = {}
    for group in [applications(), vet_documents(), stock_entries(), *[catalog(*c) for c in CATALOGS],
                  my_business_entity(), service(), backups(), console()]:
        paths.update(group)
    doc = {
        "openapi": "3.1.0",
        "info": {"title": "Vesk gateway", "version": "1",
                 "description": "The local REST interface of the Vesk gateway. Every request but the console's "
                                "files, the live log and browser preflights carries the admin key."},
        "security": [{"adminKey": []}],
        "tags": [{"name": n} for n in ["Own business entity", "Applications", "Documents", "Stock", "Catalogs",
                                        "Service", "Backup", "Console", "Live log"]],
        "paths": paths,
        "components": {
            "securitySchemes": {"adminKey": {
                "type": "apiKey", "in": "header", "name": "Authorization",
                "description": "the admin key itself, byte for byte, without a scheme word"}},
            "parameters": dict([
                path_param("id", "an application's local id"),
                path_param("guid", "a GUID of the remote service"),
                path_param("uuid", "a document's UUID"),
                path_param("entguid", "an own enterprise's GUID"),
                path_param("type", "the lock: GetVetDocumentLock or GetStockEntryLock", "lockType"),
                path_param("file", "a file name of the console, e.g. console.js"),
            ]),
            "responses": {
                "Forbidden": answer("no or a wrong admin key: \"unauthorized: wrong admin key\"", {"type": "string"},
                                    TEXT),
                "Error": answer("the error", ref("ResponseError")),
                "Unreadable": answer("a body that could not be read: the reason", {"type": "string"}),
            },
            "schemas": schemas(),
        },
    }
    out = pathlib.Path(__file__).resolve().parents[2] / "console" / "openapi.json"
    out.write_text(json.dumps(doc, ensure_ascii=False, indent=1) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
