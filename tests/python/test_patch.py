"""OOXML patching of single DOCX and PPTX packages and raw part edits: requests,
package rewrite, match policies, formatting-preserving replacement, reports."""

import io
import json
import re
import zipfile
import xml.etree.ElementTree as ET

import pytest

from fixtures import find_shared

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
CP = ('xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/"')
PNS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
       'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')


def pkg(parts, stored=()):
    """A ZIP of name -> str|bytes, in the given order; names in `stored` uncompressed."""
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        for n, s in parts.items():
            z.writestr(zipfile.ZipInfo(n) if n in stored else n, s)
    return b.getvalue()


def unzip(data):
    z = zipfile.ZipFile(io.BytesIO(data))
    return {i.filename: z.read(i) for i in z.infolist()}


def docx(body, extra=None):
    return pkg({"[Content_Types].xml": "<Types/>",
                "word/document.xml": f'<w:document xmlns:w="{W}"><w:body>{body}</w:body></w:document>',
                **(extra or {})})


def core(inner):
    return f"<cp:coreProperties {CP}>{inner}</cp:coreProperties>"


def err(f, *a, **k):
    with pytest.raises(ValueError) as e:
        f(*a, **k)
    return str(e.value)


def rep(fn, data, req):
    r = json.loads(fn(data, req if isinstance(req, str) else json.dumps(req)))
    return unzip(bytes(r["content"])), r["report"]


def counters(s, m, r):
    return {"parts_scanned": s, "parts_modified": m, "replacements_applied": r}


def scoped(scope, **replace):
    return {"scoped_replacements": [{"scope": scope, "replace": replace}]}


def assert_parts_parse(parts):
    for name, data in parts.items():
        if name.endswith(".xml") and data:
            ET.fromstring(data)


# ---- package rewrite ----

def test_rewrite_orders_names_and_normalises_every_entry(t):
    src = pkg({"[Content_Types].xml": "<Types/>", "word/document.xml": "<w:document/>",
               "_rels/.rels": "<R/>", "docProps/core.xml": "<c/>", "word/": "",
               "word/media/a.png": bytes(range(256)), "Zeta.xml": "<z/>"},
              stored={"word/media/a.png"})
    z = zipfile.ZipFile(io.BytesIO(t.apply_ooxml_patch_json(src, "{}")))
    assert z.namelist() == ["Zeta.xml", "[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                            "word/", "word/document.xml", "word/media/a.png"]
    for info in z.infolist():
        assert (info.compress_type, info.date_time) == (8, (1980, 1, 1, 0, 0, 0))
        assert (info.external_attr, info.create_system, info.extra) == (0x81A40000, 3, b"")
    assert z.read("word/media/a.png") == bytes(range(256))
    assert t.apply_ooxml_patch_json(src, "[]") == t.apply_ooxml_patch_json(src, "{}")


def test_archive_edge_cases(t):
    empty = pkg({})
    assert len(empty) == 22
    out = t.apply_ooxml_patch_json(empty, "{}")
    assert len(out) == 22 and zipfile.ZipFile(io.BytesIO(out)).namelist() == []

    b = io.BytesIO()
    with zipfile.ZipFile(b, "w") as z:
        z.writestr("word/document.xml", "first")
        with pytest.warns(UserWarning):
            z.writestr("word/document.xml", "second")
    assert unzip(t.apply_ooxml_patch_json(b.getvalue(), "{}")) == {"word/document.xml": b"second"}

    name = "word/caf\u00e9.xml"
    z = zipfile.ZipFile(io.BytesIO(t.apply_ooxml_patch_json(pkg({name: "<a/>", "a.xml": "<b/>"}), "{}")))
    assert {i.filename: bool(i.flag_bits & 0x800) for i in z.infolist()} == {"a.xml": False, name: True}


def test_broken_archives(t):
    assert err(t.apply_ooxml_patch_json, b"not a zip", "{}").startswith("zip error: ")
    src = bytearray(pkg({"a.xml": "<a>" + "x" * 50 + "</a>"}, stored={"a.xml"}))
    src[src.index(b"xxxx")] ^= 1
    assert err(t.apply_ooxml_patch_json, bytes(src), "{}").startswith("io error: ")
    enc = bytearray(pkg({"a.xml": "<a/>"}))
    for sig in (b"PK\x03\x04", b"PK\x01\x02"):
        at = enc.index(sig) + (6 if sig == b"PK\x03\x04" else 8)
        enc[at] |= 1  # the "encrypted" flag
    assert err(t.apply_ooxml_patch_json, bytes(enc), "{}").startswith("zip error: ")
    good = docx("<w:p/>")
    for n in range(0, len(good), 7):
        try:
            t._patch_docx_json(good[:n], "{}")
        except ValueError as e:
            assert re.match(r"(zip|io) error: ", str(e))


def test_zip_bomb_is_refused_without_inflating(t):
    import resource
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        with z.open("word/document.xml", "w", force_zip64=True) as f:
            chunk = bytes(1 << 20)
            for _ in range(1024):
                f.write(chunk)
    bomb = b.getvalue()
    assert len(bomb) < 2_000_000
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for fn in (t.apply_ooxml_patch_json, t._patch_docx_json):
        assert err(fn, bomb, "{}").startswith("zip error: package too large")
    assert err(t._patch_docx_batch_json, [bomb, bomb], "{}", workers=2).startswith("zip error: ")
    grown_mb = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) / 1024
    assert grown_mb < 300


def test_invalid_utf8_is_kept_until_an_edit_reads_the_part(t):
    src = pkg({"word/x.xml": b"\xff<a>q</a>", "word/y.xml": b"\xfe"})
    out = unzip(t.apply_ooxml_patch_json(src, '{"edits":[["word/x.xml","q","r"]]}'))
    assert out["word/x.xml"] == "\ufffd<a>r</a>".encode()
    assert out["word/y.xml"] == b"\xfe"


# ---- raw edits and titles ----

def test_raw_edits(t):
    d = docx("<w:p><w:r><w:t>A &amp; B</w:t></w:r></w:p>")
    edit = lambda *edits: t.apply_ooxml_patch_json(d, json.dumps({"edits": list(edits)}))
    doc = lambda out: unzip(out)["word/document.xml"].decode()
    assert "<w:t>D</w:t>" in doc(edit(["word/document.xml", "A &amp; B", "C"],
                                      ["word/document.xml", "C", "D"]))
    assert err(edit, ["word/document.xml", "A & B", "C"]) == "text not found in word/document.xml: A & B"
    assert err(edit, ["word/document.xml", "zzz", "C"]) == "text not found in word/document.xml: zzz"
    assert err(edit, ["word/document.xml", "", "C"]) == "text not found in word/document.xml: "
    assert err(edit, ["word/document.xml", "A", "x"], ["word/nope.xml", "a", "b"]) == \
        "missing part: word/nope.xml"
    # Text that would break the markup is escaped; well-formed markup is kept.
    smith = doc(edit(["word/document.xml", "A &amp; B", "Smith & Sons <Ltd>"]))
    assert ET.fromstring(smith).find(f".//{{{W}}}t").text == "Smith & Sons <Ltd>"
    marked = doc(edit(["word/document.xml", "<w:t>", '<w:t xml:space="preserve">']))
    assert '<w:t xml:space="preserve">A &amp; B</w:t>' in marked


@pytest.mark.parametrize("inner", ["<dc:title/>", "<dc:title></dc:title>", "<dc:title>Old</dc:title>",
                                   "", '<dc:title xml:lang="en">Old</dc:title>'])
def test_core_title_ends_with_one_title(t, inner):
    d = docx("<w:p/>", {"docProps/core.xml": core(inner)})
    out = unzip(t.apply_ooxml_patch_json(d, '{"core_title":"Q&A"}'))["docProps/core.xml"].decode()
    assert out.endswith("<dc:title>Q&amp;A</dc:title></cp:coreProperties>")
    assert out.count("<dc:title") == 1
    ET.fromstring(out)


def test_core_title_errors_and_absent_titles(t):
    d = lambda c: docx("<w:p/>", {"docProps/core.xml": c})
    title = '{"core_title":"T"}'
    assert err(t.apply_ooxml_patch_json, d(core("<dc:title>")), title) == \
        "text not found in docProps/core.xml: </dc:title>"
    assert err(t.apply_ooxml_patch_json, d("<c/>"), title) == \
        "text not found in docProps/core.xml: </cp:coreProperties>"
    assert err(t.apply_ooxml_patch_json, docx("<w:p/>"), title) == "missing part: docProps/core.xml"
    src = d(core("<dc:title>Old</dc:title>"))
    for req in ('{"core_title":null}', "[]", "{}"):
        assert unzip(t.apply_ooxml_patch_json(src, req))["docProps/core.xml"] == \
            core("<dc:title>Old</dc:title>").encode()
    # The prefix is declared on an inserted title when the root lacks it.
    bare = '<cp:coreProperties xmlns:cp="c"></cp:coreProperties>'
    ET.fromstring(unzip(t.apply_ooxml_patch_json(d(bare), title))["docProps/core.xml"])
    for fn in (t._patch_docx_json_with_report, t._patch_pptx_json_with_report,
               t._patch_xlsx_json_with_report):
        _, r = rep(fn, src, '{"set_core_title":"T"}')
        assert r == counters(1, 1, 1)


# ---- requests ----

R_CASES = [
    ("", "EOF while parsing a value at line 1 column 0"),
    ("{} x", "trailing characters at line 1 column 4"),
    ("42", "invalid type: integer `42`, expected struct DocxPatch at line 1 column 2"),
]


@pytest.mark.parametrize("text,message", R_CASES)
def test_request_errors_come_before_the_package(t, text, message):
    assert err(t._patch_docx_json_with_report, b"junk", text) == message
    assert err(t._patch_docx_json, b"junk", text) == "json error: " + message


@pytest.mark.parametrize("fn,text,prefix", [
    ("apply_ooxml_patch_json", '"x"', 'invalid type: string "x", expected struct OoxmlPatchRequest'),
    ("apply_ooxml_patch_json", "42", "invalid type: integer `42`, expected struct OoxmlPatchRequest"),
    ("apply_ooxml_patch_json", '{"edits":[],"edits":[]}', "duplicate field `edits`"),
    ("apply_ooxml_patch_json", '{"edits":[["word/document.xml","a"]]}',
     "invalid length 2, expected struct OoxmlTextEdit with 3 elements"),
    ("apply_ooxml_patch_json", '{"edits":[{"part":"a","from":"b"}]}', "missing field `to`"),
    ("_patch_xlsx_json", '{"rename_sheets":[{"from":"a"}]}', "missing field `to`"),
    ("_patch_docx_json", '{"scoped_replacements":[{"scope":"slide_titles","replace":{"from":"a","to":"b"}}]}',
     "unknown variant `slide_titles`, expected one of `body`, `headers`, `footers`, `comments`, "
     "`footnotes`, `endnotes`, `metadata_core_title`, `metadata_core`, `metadata_app`, "
     "`metadata_custom`, `metadata_all`, `all_text`"),
    ("_patch_pptx_json", '{"scoped_replacements":[["body",["a","b"]]]}',
     "unknown variant `body`, expected one of `slide_titles`"),
    ("_patch_docx_json", '{"set_core_title":"\\ud800"}', "lone leading surrogate in hex escape"),
])
def test_request_error_texts(t, fn, text, prefix):
    assert err(getattr(t, fn), b"", text).startswith("json error: " + prefix)


@pytest.mark.parametrize("text", ["{}", "[]", "[null,null,[]]", '{"scoped_replacements":[["body",["a","b"]]]}',
                                  '{"x":{"deep":[1,2,{"y":null}]}}', '{"x":' + "[" * 100000 + "]" * 100000 + "}",
                                  '{"scoped_replacements":[{"scope":{"body":null},"replace":{"from":"a","to":"b"}}]}'])
def test_valid_requests_reach_the_package(t, text):
    assert err(t._patch_docx_json, b"", text).startswith("zip error: ")


def test_argument_types(t):
    with pytest.raises(TypeError, match="content"):
        t.apply_ooxml_patch_json(bytearray(), 5)
    with pytest.raises(TypeError, match="'content': 'bytearray' object cannot be cast as 'bytes'"):
        t._patch_docx_json(bytearray(b"x"), "{}")


def test_report_text(t):
    d = docx("<w:p/>")
    s = t._patch_docx_json_with_report(d, "{}")
    assert " " not in s and s.startswith('{"content":[80,75,3,4,')
    assert s.endswith('],"report":{"parts_scanned":0,"parts_modified":0,"replacements_applied":0}}')
    assert unzip(bytes(json.loads(s)["content"])) == unzip(d)


# ---- match policies and templates (raw path, body title on a bare document) ----

def body(t, text, f, to, **r):
    d = pkg({"word/document.xml": f"<d>{text}</d>"})
    parts, rp = rep(t._patch_docx_json_with_report, d, {"replace_body_title": {"from": f, "to": to, **r}})
    return parts["word/document.xml"].decode()[3:-4], rp["replacements_applied"]


@pytest.mark.parametrize("text,f,to,extra,expected", [
    ("banana", "a", "X", {"mode": "first"}, ("bXnana", 1)),
    ("banana", "a", "X", {}, ("bXnXnX", 3)),
    ("aaaaa", "aa", "b", {}, ("bba", 2)),
    ("Hello HELLO", "hello", "bye", {"match_policy": "case_insensitive"}, ("bye bye", 2)),
    ("cat concat cat.", "cat", "dog", {"match_policy": "whole_word"}, ("dog concat dog.", 2)),
    ("x(a)y", "(a)", "Z", {"match_policy": "whole_word"}, ("xZy", 1)),
    ("a.b axb", "a.b", "Q", {"match_policy": "case_insensitive"}, ("Q axb", 1)),
    ("Abc", "b", "[$0]", {"match_policy": "case_insensitive"}, ("A[b]c", 1)),
    ("Abc", "b", "[$0]", {}, ("A[$0]c", 1)),
    ("Abc", "b", "$$5|$5|US$|${x", {"match_policy": "case_insensitive"}, ("A$5||US$|${xc", 1)),
    ("\u017f", "S", "s", {"match_policy": "case_insensitive"}, ("s", 1)),
    ("CAF\u00c9 caf\u00e9s", "caf\u00e9", "x", {"match_policy": "whole_word_case_insensitive"}, ("x caf\u00e9s", 1)),
])
def test_match_policies(t, text, f, to, extra, expected):
    assert body(t, text, f, to, **extra) == expected


@pytest.mark.parametrize("text,f,extra", [
    ("STRASSE", "stra\u00dfe", {"match_policy": "case_insensitive"}),
    ("cafe\u0301", "cafe", {"match_policy": "whole_word"}),
    (" (a) ", "(a)", {"match_policy": "whole_word"}),
    ("abc", "", {"match_policy": "case_insensitive"}),
])
def test_match_policies_not_found(t, text, f, extra):
    assert err(body, t, text, f, "x", **extra) == f"text not found in word/document.xml: {f}"


def test_long_search_texts(t):
    assert body(t, "X" * 50000, "x" * 50000, "y", match_policy="case_insensitive") == ("y", 1)
    huge = "x" * 10_485_761
    assert err(body, t, "x", huge, "y", match_policy="case_insensitive") == \
        "regex error: Compiled regex exceeds size limit of 10485760 bytes."
    assert err(body, t, "x", huge, "y").startswith("text not found in word/document.xml: xxx")


# ---- formatting-preserving replacement and scopes ----

SPLIT = ('<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Hel</w:t></w:r>'
         '<w:r><w:t xml:space="preserve">lo world</w:t></w:r></w:p>')


def test_split_runs_need_preserve_formatting(t):
    d = docx(SPLIT)
    parts, r = rep(t._patch_docx_json_with_report, d, scoped("body", **{"from": "Hello", "to": "Bye", "preserve_formatting": True}))
    doc = parts["word/document.xml"].decode()
    assert "<w:rPr><w:b/></w:rPr><w:t>Bye</w:t>" in doc
    assert '<w:t xml:space="preserve"> world</w:t>' in doc
    assert r == counters(1, 1, 1)
    assert err(t._patch_docx_json, d, json.dumps(scoped("body", **{"from": "Hello", "to": "Bye"}))) == \
        "text not found in word/document.xml: Hello"


def test_preserving_path_keeps_markup_intact(t):
    d = docx('<w:p><w:r><w:t xml:space="preserve"/></w:r><w:r><w:rPr><w:b/></w:rPr>'
             "<w:t>&#169; Acme &amp; Co's</w:t></w:r></w:p><w:p><w:r><w:t>a\u000cb</w:t></w:r></w:p>"
             "<w:p><w:r><w:t>Hi </w:t></w:r><w:r><w:t><![CDATA[x<y & z]]></w:t></w:r></w:p>")
    for f, to in (("Acme & Co", "B<C"), ("b", "c\u0001"), ("Hi", "Yo")):
        d = t._patch_docx_json(d, json.dumps(scoped("body", **{"from": f, "to": to, "preserve_formatting": True})))
    doc = unzip(d)["word/document.xml"]
    root = ET.fromstring(doc)
    assert [e.text or "" for e in root.iter(f"{{{W}}}t")] == ["", "\u00a9 B<C's", "ac", "Yo ", "x<y & z"]
    assert b"<w:b/>" in doc


def test_fallback_and_all_text_counters(t):
    d = docx('<w:p><w:r><w:t xml:space="preserve">x</w:t></w:r></w:p>')
    _, r = rep(t._patch_docx_json_with_report, d, scoped("body", **{"from": "preserve", "to": "preserve", "preserve_formatting": True}))
    assert r == counters(2, 1, 1)
    d = docx("<w:p/>", {"docProps/app.xml": "<Properties><Company>Acme</Company></Properties>"})
    parts, r = rep(t._patch_docx_json_with_report, d, scoped("all_text", **{"from": "Acme", "to": "Corp", "preserve_formatting": True}))
    assert b"<Company>Corp</Company>" in parts["docProps/app.xml"]
    assert r == counters(3, 1, 1)


def test_docx_scope_lists(t):
    d = docx("<w:p/>", {"word/header10.xml": "<h/>", "word/header2.xml": "<h/>",
                        "word/header3.XML": "<h/>", "word/header1.xml.rels": "<r/>"})
    run = lambda scope, **k: err(t._patch_docx_json, d, json.dumps(scoped(scope, **{"from": "zzz", "to": "y", **k})))
    assert run("headers") == "text not found in word/header10.xml,word/header2.xml,word/header3.XML: zzz"
    assert run("headers", preserve_formatting=True) == run("headers")
    assert run("footers") == "text not found in : zzz"
    assert run("metadata_core_title") == "missing part: docProps/core.xml"


def test_every_docx_scope_reaches_its_part(t):
    parts = {"word/header1.xml": "headers", "word/footer1.xml": "footers", "word/comments.xml": "comments",
             "word/footnotes.xml": "footnotes", "word/endnotes.xml": "endnotes",
             "docProps/core.xml": "metadata_core", "docProps/app.xml": "metadata_app",
             "docProps/custom.xml": "metadata_custom"}
    extra = {name: f'<x xmlns:w="{W}"><w:p><w:r><w:t>Old {scope}</w:t></w:r></w:p></x>' for name, scope in parts.items()}
    d = docx("<w:p><w:r><w:t>Old body</w:t></w:r></w:p>", extra)
    for name, scope in [("word/document.xml", "body"), *parts.items()]:
        for preserve in (False, True):
            out = unzip(t._patch_docx_json(d, json.dumps(scoped(scope, **{"from": "Old", "to": "New", "preserve_formatting": preserve}))))
            assert f"New {scope}".encode() in out[name]
            assert sum(b"New" in v for v in out.values()) == 1
    out = unzip(t._patch_docx_json(d, json.dumps(scoped("all_text", **{"from": "Old", "to": "New"}))))
    assert sum(b"New" in v for v in out.values()) == 9


def test_request_order_and_failure(t):
    d = docx("<w:p><w:r><w:t>Q1</w:t></w:r></w:p>")
    req = {"replace_body_title": {"from": "Q1", "to": "Q2", "preserve_formatting": True},
           "scoped_replacements": [["body", ["Q2", "Q3"]]]}
    assert b"<w:t>Q3</w:t>" in unzip(t._patch_docx_json(d, json.dumps(req)))["word/document.xml"]
    req["scoped_replacements"].append(["body", ["nope", "x"]])
    assert err(t._patch_docx_json, d, json.dumps(req)) == "text not found in word/document.xml: nope"


def slide(title, *runs):
    r = "".join(f"<a:r><a:t>{x}</a:t></a:r>" for x in runs)
    return (f"<p:sld {PNS}><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>{title}</a:t></a:r></a:p>"
            f"</p:txBody></p:sp><p:sp><p:txBody><a:p>{r}</a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>")


def test_pptx_scopes(t):
    notes = f"<p:notes {PNS}><a:p><a:r><a:t>Sp</a:t></a:r><a:r><a:t>lit</a:t></a:r></a:p></p:notes>"
    deck = pkg({"ppt/slides/slide1.xml": slide("Old title", "Old", " body"),
                "ppt/notesSlides/notesSlide1.xml": notes,
                "ppt/comments/modernComment_1.xml": f"<p:cmLst {PNS}><p:cm><p:text>Old</p:text></p:cm></p:cmLst>",
                "ppt/commentAuthors.xml": f'<p:cmAuthorLst {PNS}><p:cmAuthor name="Old"/></p:cmAuthorLst>'})
    parts, r = rep(t._patch_pptx_json_with_report, deck, scoped("slide_titles", **{"from": "Old", "to": "New", "preserve_formatting": True}))
    assert [e.text for e in ET.fromstring(parts["ppt/slides/slide1.xml"]).iter("{http://schemas.openxmlformats.org/drawingml/2006/main}t")] == ["New title", "New", " body"]
    assert r == counters(1, 1, 2)
    assert err(t._patch_pptx_json, deck, json.dumps(scoped("comments", **{"from": "Old", "to": "x"}))) == "text not found in : Old"
    split = lambda p: t._patch_pptx_json(deck, json.dumps(scoped("notes", **{"from": "Split", "to": "Whole", "preserve_formatting": p})))
    assert err(split, False) == "text not found in ppt/notesSlides/notesSlide1.xml: Split"
    assert b"<a:t>Whole</a:t><" in unzip(split(True))["ppt/notesSlides/notesSlide1.xml"]
    out = unzip(t._patch_pptx_json(deck, json.dumps(scoped("comment_authors", **{"from": "Old", "to": "Ann", "preserve_formatting": True}))))
    assert b'name="Ann"' in out["ppt/commentAuthors.xml"]
    out = unzip(t._patch_pptx_json(deck, json.dumps(scoped("all_text", **{"from": "Old", "to": "New", "preserve_formatting": True}))))
    assert b"Old" not in out["ppt/slides/slide1.xml"] and b'name="New"' in out["ppt/commentAuthors.xml"]
    assert_parts_parse(out)


def test_escaping_on_write(t):
    d = docx("<w:p><w:r><w:t>x &gt; y</w:t></w:r><w:r><w:t>A&amp;B</w:t></w:r></w:p>")
    doc = unzip(t._patch_docx_json(d, json.dumps(scoped("body", **{"from": "A&B", "to": "a<b&c", "preserve_formatting": True}))))["word/document.xml"]
    assert b"<w:t>a&lt;b&amp;c</w:t>" in doc and b"<w:t>x &gt; y</w:t>" in doc
    ET.fromstring(doc)


# ---- corpus ----

def corpus(kind):
    import pathlib
    root = pathlib.Path(find_shared("corpus/" + kind) or "/work/shared/corpus/" + kind)
    return sorted(root.glob(f"*.{kind}"))


def a_word(parts, text_tag):
    for name in sorted(parts):
        for m in re.finditer(rb"<%s(?: [^>]*)?>([A-Za-z]{4,})</%s>" % (text_tag, text_tag), parts[name]):
            return m.group(1).decode()
    return None


@pytest.mark.parametrize("kind,fn,tag", [("docx", "_patch_docx_json", b"w:t"), ("pptx", "_patch_pptx_json", b"a:t")])
def test_corpus_packages_stay_well_formed(t, kind, fn, tag):
    files = corpus(kind)
    if not files:
        pytest.skip("no corpus")
    for path in files:
        data = path.read_bytes()
        try:
            word = a_word(unzip(data), tag)
        except zipfile.BadZipFile:
            continue
        if not word:
            continue
        for preserve in (False, True):
            req = json.dumps(scoped("all_text", **{"from": word, "to": "R&D <x>", "preserve_formatting": preserve}))
            try:
                out = getattr(t, fn)(data, req)
            except ValueError as e:
                assert str(e).startswith("text not found"), (path.name, str(e))
                continue
            parts = unzip(out)
            assert parts.keys() == unzip(data).keys()
            for name, part in parts.items():
                if name.endswith((".xml", ".rels")) and part:
                    ET.fromstring(part)
