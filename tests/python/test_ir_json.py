"""extract_ir_json and docling_from_bytes: format choice (by name or sniffed),
the CSV outline, and the argument and format errors."""

import pytest

from fixtures import pkg

CSV_IR = (
    '{"kind":"Xlsx","properties":null,"sheets":[{"name":"Sheet1","tables":[],"formulas":[],'
    '"hyperlinks":[]}],"slides":[],"sections":[]}'
)
CSV_DOCLING = (
    '{"schema_name":"DoclingDocument","version":"1.9.0","name":"spreadsheet",'
    '"furniture":{"self_ref":"#/furniture","children":[],"content_layer":"furniture","name":"_root_","label":"unspecified"},'
    '"body":{"self_ref":"#/body","children":[{"$ref":"#/groups/0"}],"content_layer":"body","name":"_root_","label":"unspecified"},'
    '"groups":[{"self_ref":"#/groups/0","parent":{"$ref":"#/body"},"children":[],"content_layer":"body","name":"Sheet1","label":"section"}],'
    '"texts":[],"pictures":[],"tables":[],"key_value_items":[],"pages":{}}'
)
BAD_FORMAT = "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"
NO_FORMAT = (
    "Could not detect format from file content "
    "(supported: .docx, .xlsx, .csv, .pptx, .pdf; csv requires explicit format)"
)


class BytesSub(bytes):
    pass


@pytest.mark.parametrize("fmt", ["csv", " .CSV ", "\u00a0csv\u3000", ".csv", "Csv"])
@pytest.mark.parametrize("content", [b"", b"\xff\x00junk", b"a,b\n1,2\n", BytesSub(b"x")])
def test_csv_outline_never_reads_the_content(t, fmt, content):
    assert t.extract_ir_json(content, format=fmt) == CSV_IR
    assert t.docling_from_bytes(content, fmt) == CSV_DOCLING


@pytest.mark.parametrize("fmt", ["txt", "..csv", "d o c x", "", "docx.", "doc", "xls", "c\u0073v\u200b"])
@pytest.mark.parametrize("fn", ["extract_ir_json", "docling_from_bytes"])
def test_unknown_format_name(t, fn, fmt):
    # The content is not looked at: a valid package changes nothing.
    with pytest.raises(ValueError) as e:
        getattr(t, fn)(pkg({"word/document.xml": "<x/>"}), format=fmt)
    assert e.value.args == (BAD_FORMAT,)


@pytest.mark.parametrize("fn", ["extract_ir_json", "docling_from_bytes"])
def test_sniffing_errors(t, fn):
    f = getattr(t, fn)
    for content in (b"a,b\n1,2\n", b"", b"\xef\xbb\xbf"):
        with pytest.raises(ValueError) as e:
            f(content)
        assert e.value.args[0].startswith("ZIP error: invalid Zip archive: "), e.value.args
    for call in (lambda: f(pkg({"data.csv": "a"})), lambda: f(pkg({"data.csv": "a"}), None)):
        with pytest.raises(ValueError) as e:
            call()
        assert e.value.args == (NO_FORMAT,)
        assert len(NO_FORMAT) == 116


@pytest.mark.parametrize("fn", ["extract_ir_json", "docling_from_bytes"])
def test_argument_types_content_first(t, fn):
    f = getattr(t, fn)
    cases = [
        ((5,), {"format": 5}, "argument 'content': 'int' object cannot be cast as 'bytes'"),
        ((bytearray(b"x"),), {"format": "csv"},
         "argument 'content': 'bytearray' object cannot be cast as 'bytes'"),
        ((b"",), {"format": 5}, "argument 'format': 'int' object cannot be cast as 'str'"),
        ((b"", b"csv"), {}, "argument 'format': 'bytes' object cannot be cast as 'str'"),
    ]
    for args, kwargs, message in cases:
        with pytest.raises(TypeError) as e:
            f(*args, **kwargs)
        assert str(e.value) == message


def test_declared_format_is_trusted(t):
    from fixtures import docx, p

    doc = docx(p("Hello"))
    assert t.extract_ir_json(doc, format=" .DOCX ") == t.extract_ir_json(doc)
    assert t.extract_ir_json(doc).startswith('{"kind":"Docx",')
    # A package under the csv name is never read; PDF bytes under the docx name fail in the DOCX reader.
    assert t.extract_ir_json(doc, format="csv") == CSV_IR
    for fn in (t.extract_ir_json, t.docling_from_bytes):
        with pytest.raises(ValueError) as e:
            fn(b"%PDF-1.7\n%%EOF\n", format="docx")
        assert e.value.args[0].startswith("ZIP error: ")


def test_escaping_survives_a_json_reader(t):
    import json

    from fixtures import docx, p

    doc = docx(p('q&quot;b\\s/t\t&#1;&#x7f;\u00e9\u2028'))
    want = 'q"b\\s/t\t\x01\x7f\u00e9\u2028'
    ir = t.extract_ir_json(doc)
    assert '"Text":"q\\"b\\\\s/t\\t\\u0001\x7f\u00e9\u2028"' in ir
    assert json.loads(ir)["sections"][0]["blocks"][0]["Paragraph"]["inlines"] == [{"Text": want}]
    texts = json.loads(t.docling_from_bytes(doc))["texts"]
    assert [(x["text"], x["orig"]) for x in texts] == [(want, want)]
