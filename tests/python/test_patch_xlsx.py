"""XLSX patching: scopes over shared and inline strings, comments and metadata,
the sheet-name scope, and sheet renames that update references."""

import json
import xml.etree.ElementTree as ET

import pytest

from test_patch import corpus, counters, err, pkg, rep, scoped, unzip

WB = ('<workbook xmlns:r="r"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
      '<sheet name="Other" sheetId="2" r:id="rId2"/></sheets><definedNames>'
      '<definedName name="rng">Sheet1!$A$1:$B$5</definedName></definedNames></workbook>')
SH = ('<worksheet><sheetData><row r="1"><c r="A1"><f>Sheet1!B1*2</f><v>2</v></c>'
      '<c r="B1"><f t="shared" ref="B1:B2" si="0">Other!A1</f></c><c r="B2"><f t="shared" si="0"/><v>9</v></c>'
      '<c r="C1"><f>\'Sheet1\'!A1&amp;"x"</f></c></row></sheetData></worksheet>')
CH = '<c:chartSpace xmlns:c="c"><c:f>Sheet1!$A$1:$A$3</c:f></c:chartSpace>'
SS = '<sst><si><r><rPr><b/></rPr><t>Tot</t></r><r><t>al</t></r></si><si><t>Other</t></si></sst>'


def book(**extra):
    return pkg({"xl/workbook.xml": WB, "xl/worksheets/sheet1.xml": SH, "xl/charts/chart1.xml": CH, **extra})


def renamed(t, data, *renames):
    return rep(t._patch_xlsx_json_with_report, data,
               {"rename_sheets": [dict(zip(("from", "to", "update_references"), r)) for r in renames]})


def test_rename_updates_references(t):
    parts, r = renamed(t, book(), ("Sheet1", "My Data"))
    wb, sh = parts["xl/workbook.xml"].decode(), parts["xl/worksheets/sheet1.xml"].decode()
    assert '<sheet name="My Data" sheetId="1" r:id="rId1"/>' in wb
    assert "<definedName name=\"rng\">&apos;My Data&apos;!$A$1:$B$5</definedName>" in wb
    assert "<f>&apos;My Data&apos;!B1*2</f>" in sh
    assert '<f t="shared" si="0"/><v>9</v>' in sh
    assert "<f>&apos;My Data&apos;!A1&amp;&quot;x&quot;</f>" in sh
    assert parts["xl/charts/chart1.xml"] == b'<c:chartSpace xmlns:c="c"><c:f>&apos;My Data&apos;!$A$1:$A$3</c:f></c:chartSpace>'
    assert r == counters(4, 4, 5)
    for part in parts.values():
        ET.fromstring(part)
    back, _ = renamed(t, pkg(parts), ("My Data", "Sheet1"))
    assert b"<f>Sheet1!B1*2</f>" in back["xl/worksheets/sheet1.xml"]


def test_rename_without_reference_update_and_errors(t):
    parts, r = renamed(t, book(), ("Sheet1", "Data", False))
    assert r == counters(1, 1, 1)
    assert parts["xl/worksheets/sheet1.xml"] == SH.encode()
    assert err(renamed, t, book(), ("Nope", "X")) == "text not found in xl/workbook.xml: Nope"
    assert err(renamed, t, pkg({"a.xml": "<a/>"}), ("Sheet1", "X")) == "missing part: xl/workbook.xml"
    # A name another sheet has, or one a workbook cannot hold, is refused.
    for to in ("other", "", "a[1]", "x" * 32):
        assert err(renamed, t, book(), ("Sheet1", to)).startswith("invalid sheet rename: cannot rename 'Sheet1': ")


def test_cell_text_across_runs_needs_preserve(t):
    x = pkg({"xl/sharedStrings.xml": SS, "xl/worksheets/sheet1.xml": "<worksheet><sheetData/></worksheet>"})
    req = lambda scope, p: scoped(scope, **{"from": "Total", "to": "Sum", "preserve_formatting": p})
    assert err(t._patch_xlsx_json, x, json.dumps(req("cell_text", False))) == \
        "text not found in xl/sharedStrings.xml,xl/worksheets/*.xml: Total"
    for scope in ("cell_text", "headers"):
        parts, r = rep(t._patch_xlsx_json_with_report, x, req(scope, True))
        assert b"<t>Sum</t></r><r><t></t>" in parts["xl/sharedStrings.xml"]
        assert r == counters(2, 1, 1)


def test_other_scopes(t):
    only_sheet = pkg({"xl/worksheets/sheet1.xml": '<worksheet><c t="inlineStr"><is><t>Hi</t></is></c></worksheet>'})
    assert err(t._patch_xlsx_json, only_sheet, json.dumps(scoped("shared_strings", **{"from": "a", "to": "b"}))) == \
        "missing part: xl/sharedStrings.xml"
    assert b"<t>Yo</t>" in unzip(t._patch_xlsx_json(only_sheet, json.dumps(scoped("cell_text", **{"from": "Hi", "to": "Yo"}))))["xl/worksheets/sheet1.xml"]
    assert err(t._patch_xlsx_json, pkg({"a.xml": "<a/>"}), json.dumps(scoped("inline_strings", **{"from": "a", "to": "b"}))) == \
        "text not found in : a"
    assert err(t._patch_xlsx_json, only_sheet, json.dumps(scoped("all_text", **{"from": "zzz", "to": "b"}))) == \
        ("text not found in xl/sharedStrings.xml,xl/worksheets/*.xml,xl/comments*.xml,"
         "xl/threadedComments/*.xml,xl/persons/*.xml,docProps/*.xml: zzz")
    five = pkg({"xl/sharedStrings.xml": "<sst>" + "<si><t>x</t></si>" * 5 + "</sst>"})
    for preserve, expected in ((False, 5), (True, 1)):
        _, r = rep(t._patch_xlsx_json_with_report, five,
                   scoped("shared_strings", **{"from": "x", "to": "y", "mode": "first", "preserve_formatting": preserve}))
        assert r["replacements_applied"] == expected
    escaped = pkg({"xl/sharedStrings.xml": "<sst><si><t>A&amp;B</t></si><si><t xml:space=\"preserve\">it's</t></si></sst>"})
    ss = unzip(t._patch_xlsx_json(escaped, json.dumps(scoped("shared_strings", **{"from": "A&B", "to": "x<y"}))))["xl/sharedStrings.xml"]
    assert ss == b'<sst><si><t>x&lt;y</t></si><si><t xml:space="preserve">it&apos;s</t></si></sst>'
    comments = pkg({"xl/comments1.xml": "<comments><commentList><comment ref=\"A1\"><text><r><t>No</t></r><r><t>te</t></r></text></comment></commentList></comments>",
                    "xl/threadedComments/t1.xml": "<ThreadedComments><threadedComment><text>Note</text></threadedComment></ThreadedComments>",
                    "xl/persons/person.xml": '<personList><person displayName="Ann"/></personList>',
                    "docProps/app.xml": "<Properties><Company>Acme</Company></Properties>"})
    parts, r = rep(t._patch_xlsx_json_with_report, comments, scoped("comments", **{"from": "Note", "to": "Memo", "preserve_formatting": True}))
    assert b"<t>Memo</t></r><r><t></t>" in parts["xl/comments1.xml"]
    assert b"<text>Note</text>" in parts["xl/threadedComments/t1.xml"]
    parts, _ = rep(t._patch_xlsx_json_with_report, comments, scoped("comments", **{"from": "Note", "to": "Memo"}))
    assert b"<text>Memo</text>" in parts["xl/threadedComments/t1.xml"]
    parts, _ = rep(t._patch_xlsx_json_with_report, comments, scoped("comment_authors", **{"from": "Ann", "to": "Bo"}))
    assert b'displayName="Bo"' in parts["xl/persons/person.xml"]
    parts, r = rep(t._patch_xlsx_json_with_report, comments, scoped("all_text", **{"from": "Acme", "to": "Corp"}))
    assert b"Corp" in parts["docProps/app.xml"]


def test_sheet_names_scope_and_order(t):
    parts, r = rep(t._patch_xlsx_json_with_report, book(), scoped("sheet_names", **{"from": "Sheet", "to": "Page"}))
    assert b'name="Page1"' in parts["xl/workbook.xml"] and r == counters(1, 1, 1)
    # Names the workbook could not hold are refused here as for renames.
    assert err(t._patch_xlsx_json, book(), json.dumps(scoped("sheet_names", **{"from": "Sheet1", "to": "other"}))) == \
        "invalid sheet rename: cannot rename 'Sheet1': a sheet named 'Other' already exists"
    assert err(t._patch_xlsx_json, book(), json.dumps(scoped("sheet_names", **{"from": "e", "to": "e?"}))) == \
        "invalid sheet rename: cannot rename 'Sheet1': the new name 'She?e?t1' contains one of [ ] : * ? / \\"
    req = {"scoped_replacements": [{"scope": "sheet_names", "replace": {"from": "Data", "to": "Final"}}],
           "rename_sheets": [{"from": "Sheet1", "to": "Data", "update_references": False}]}
    parts, _ = rep(t._patch_xlsx_json_with_report, book(), req)
    assert b'<sheet name="Final" sheetId="1"' in parts["xl/workbook.xml"]
    assert b"<f>Sheet1!B1*2</f>" in parts["xl/worksheets/sheet1.xml"]


def test_corpus_workbooks_survive_rename_and_all_text(t):
    files = corpus("xlsx")
    if not files:
        pytest.skip("no corpus")
    import re
    for path in files:
        data = path.read_bytes()
        try:
            parts = unzip(data)
        except Exception:
            continue
        m = re.search(rb'<sheet [^>]*?name="([^"]+)"', parts.get("xl/workbook.xml", b""))
        if not m:
            continue
        first = m.group(1).decode()
        req = {"rename_sheets": [{"from": ET.fromstring(f'<x a="{first}"/>').get("a"), "to": "Renamed & Co"}],
               "scoped_replacements": [["all_text", ["the", "R&D"]]]}
        try:
            out = t._patch_xlsx_json(data, json.dumps(req))
        except ValueError as e:
            assert str(e).startswith("text not found"), (path.name, str(e))
            req["scoped_replacements"] = []
            out = t._patch_xlsx_json(data, json.dumps(req))
        for name, part in unzip(out).items():
            if name.endswith((".xml", ".rels")) and part:
                ET.fromstring(part)
