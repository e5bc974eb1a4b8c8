"""CSV text: extract_csv_tables_ir_json, markdown_from_bytes(format="csv") and
the fixed outline of extract_ir_json and docling_from_bytes."""

import csv
import io
import json
from pathlib import Path

import pytest

import _tarnwick as t
from fixtures import find_shared

CORPUS = Path(find_shared("corpus/csv") or "/work/shared/corpus/csv")


def doc_of(content, **kw):
    return json.loads(t.extract_csv_tables_ir_json(content, **kw))


def rows_of(content, **kw):
    table = doc_of(content, **kw)["sheets"][0]["tables"][0]
    return [[c["content"][0]["inlines"][0]["Text"] for c in r] for r in table["rows"]]


def test_semicolon_document_exactly():
    assert t.extract_csv_tables_ir_json(b"a;b\n1;2\n", delimiter=";") == (
        '{"kind":"Xlsx","properties":null,"sheets":[{"name":"Sheet1","tables":[{"caption":'
        '"Table 1 (rows 1\u20132, cols A\u2013B)","headers":["Col1","Col2"],"rows":[['
        '{"content":[{"inlines":[{"Text":"a"}]}]},{"content":[{"inlines":[{"Text":"b"}]}]}],['
        '{"content":[{"inlines":[{"Text":"1"}]}]},{"content":[{"inlines":[{"Text":"2"}]}]}]],'
        '"synthetic_headers":true}],"formulas":[],"hyperlinks":[]}],"slides":[],"sections":[]}'
    )


def test_empty_content_is_one_empty_cell():
    table = doc_of(b"")["sheets"][0]["tables"][0]
    assert table["caption"] == "Table 1 (rows 1\u20131, cols A\u2013A)"
    assert table["headers"] == ["Col1"]
    assert table["rows"] == [[{"content": [{"inlines": [{"Text": ""}]}]}]]


def test_ragged_rows_formulas_and_leading_space():
    doc = doc_of(b"a,b\n1,2,3\nx,=SUM(A1:A2), =1\n")
    sheet = doc["sheets"][0]
    assert rows_of(b"a,b\n1,2,3\nx,=SUM(A1:A2), =1\n") == [
        ["a", "b", ""], ["1", "2", "3"], ["x", "=SUM(A1:A2)", " =1"]]
    assert sheet["formulas"] == [{"cell_ref": "B3", "formula": "SUM(A1:A2)"}]


def test_structure_bom_blank_lines_quoted_breaks():
    assert rows_of(b'\xef\xbb\xbfa\n\n"b\nc"\n') == [["a"], ["b\nc"]]


def test_escaping_in_json():
    out = t.extract_csv_tables_ir_json('"""\\\t\x01\x7f/é"'.encode())
    assert '"\\"\\\\\\t\\u0001\x7f/é"' in out


@pytest.mark.parametrize("wide", ["\u00e9", "\u20ac", "\U0001f600"])
def test_long_result_with_a_wider_character_late(wide):
    # Several megabytes of rows, the widest character only near the end: the
    # returned str is assembled from pieces whose widths differ.
    records = 60_000
    content = b"ab,cd\r" * records + f"{wide}x,=1+{wide}\n".encode()
    out = t.extract_csv_tables_ir_json(content)
    assert len(out.encode()) > 3_000_000
    doc = json.loads(out)
    table = doc["sheets"][0]["tables"][0]
    assert len(table["rows"]) == records + 1
    assert table["rows"][0][0]["content"][0]["inlines"][0]["Text"] == "ab"
    assert table["rows"][-1][0]["content"][0]["inlines"][0]["Text"] == wide + "x"
    assert doc["sheets"][0]["formulas"] == [{"cell_ref": f"B{records + 1}", "formula": "1+" + wide}]
    assert out == json.dumps(doc, ensure_ascii=False, separators=(",", ":"))


@pytest.mark.parametrize("text", [
    'a,b\r\n"c ""d""",e\r\n',
    'x,"multi\nline",\n,,\n',
    '"unusual"tail,ok\nq"mid,\n',
    "tab\there,semi;colon\n",
])
def test_records_agree_with_python_csv(text):
    want = [r for r in csv.reader(io.StringIO(text, newline="")) if r]
    assert rows_of(text.encode()) == [r + [""] * (max(map(len, want)) - len(r)) for r in want]


def test_argument_errors():
    for bad in ("", ";;"):
        with pytest.raises(ValueError) as e:
            t.extract_csv_tables_ir_json(b"a", delimiter=bad)
        assert str(e.value) == "expected a string of length 1"
    with pytest.raises(ValueError) as e:
        t.extract_csv_tables_ir_json(b"a", delimiter="é")
    assert str(e.value) == "delimiter must be a single-byte character"
    with pytest.raises(TypeError) as e:
        t.extract_csv_tables_ir_json(b"a", delimiter=59)
    assert str(e.value) == "argument 'delimiter': 'int' object cannot be cast as 'str'"
    with pytest.raises(TypeError) as e:
        t.extract_csv_tables_ir_json(b"a", delimiter="é", include_document_properties=1)
    assert str(e.value) == "argument 'include_document_properties': 'int' object cannot be cast as 'bool'"
    with pytest.raises(TypeError):
        t.extract_csv_tables_ir_json(b"a", delimiter=None)


def test_invalid_utf8_exact_text():
    with pytest.raises(ValueError) as e:
        t.extract_csv_tables_ir_json(b"a,b\nc,\xff\n")
    assert str(e.value) == (
        "CSV parse error: CSV parse error: record 1 (line 2, field: 1, byte: 4): invalid utf-8: "
        "invalid UTF-8 in field 1 near byte index 0")


def test_properties_tab_delimiter():
    doc = doc_of(b"a\tb\n", delimiter="\t", include_document_properties=True)
    assert doc["properties"] == {"core": {}, "app": {}, "custom": {"delimiter": "\t", "source_format": "csv"}}
    assert rows_of(b"a\tb\n", delimiter="\t") == [["a", "b"]]


def test_hostile_shape_fails_cleanly():
    content = b"," * 999_999 + b"\n" + b"x\n" * 1000
    with pytest.raises(ValueError, match=r"^CSV parse error: table exceeds maximum size"):
        t.extract_csv_tables_ir_json(content)


def test_markdown():
    assert t.markdown_from_bytes(b"a,b\n1,2\n", format="csv", include_frontmatter=False,
                                 include_document_properties=True) == (
        "properties: delimiter=,; source_format=csv\n\n## Sheet: Sheet1\n\n"
        "### Table 1 (rows 1\u20132, cols A\u2013B)\n| a | b |\n| --- | --- |\n| 1 | 2 |\n\n"
    )
    assert t.markdown_from_bytes(b"x,=SUM(A1:A2)\n", format=" .CSV ").endswith(
        "| x | =SUM(A1:A2) |\n| --- | --- |\n\nB1=`=SUM(A1:A2)`\n\n")
    assert "| a<br>b |" in t.markdown_from_bytes(b'"a\nb"\n', format="csv")
    with pytest.raises(ValueError, match=r"^CSV parse error: CSV parse error: record 0"):
        t.markdown_from_bytes(b"\xff", format="csv")
    with pytest.raises(ValueError):
        t.markdown_from_bytes(b"a,b\n")  # CSV is never sniffed


def test_outline_ignores_content():
    want = ('{"kind":"Xlsx","properties":null,"sheets":[{"name":"Sheet1","tables":[],"formulas":[],'
            '"hyperlinks":[]}],"slides":[],"sections":[]}')
    for content in (b"", b"a,b\n", b"\xff\x00junk"):
        assert t.extract_ir_json(content, format="csv") == want
    assert t.docling_from_bytes(b"a", format="csv") == t.docling_from_bytes(b"zzz", format="csv")


@pytest.mark.parametrize("path", sorted(f for f in CORPUS.glob("*") if ".expected" not in f.name)
                         if CORPUS.is_dir() else [], ids=lambda f: f.name)
def test_corpus_csv_converts(path):
    content = path.read_bytes()
    for call in (lambda: t.extract_csv_tables_ir_json(content),
                 lambda: t.markdown_from_bytes(content, format="csv")):
        try:
            call()
        except ValueError as e:
            assert str(e).startswith("CSV parse error: ")
