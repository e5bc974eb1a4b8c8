"""The module object, its function table and the argument binding shared by
every function: counts, keywords, types and the exact TypeError texts."""

import subprocess
import sys
import textwrap

import pytest

import _tarnwick

SIGNATURES = [
    ("detect_format", "(content)"),
    ("inspect_pdf_json", "(content)"),
    ("inspect_pdf_fonts_json", "(content)"),
    ("extract_ir_json", "(content, format=None)"),
    ("docling_from_bytes", "(content, format=None)"),
    ("create_document_from_markdown", "(markdown, format)"),
    ("apply_ooxml_patch_json", "(content, patch_json)"),
    ("_patch_docx_json", "(content, patch_json)"),
    ("_patch_pptx_json", "(content, patch_json)"),
    ("_patch_xlsx_json", "(content, patch_json)"),
    ("_patch_docx_json_with_report", "(content, patch_json)"),
    ("_patch_pptx_json_with_report", "(content, patch_json)"),
    ("_patch_xlsx_json_with_report", "(content, patch_json)"),
    ("_patch_docx_batch_json", "(contents, patch_json, workers=None)"),
    ("_patch_pptx_batch_json", "(contents, patch_json, workers=None)"),
    ("_patch_xlsx_batch_json", "(contents, patch_json, workers=None)"),
    ("_patch_docx_batch_json_with_report", "(contents, patch_json, workers=None)"),
    ("_patch_pptx_batch_json_with_report", "(contents, patch_json, workers=None)"),
    ("_patch_xlsx_batch_json_with_report", "(contents, patch_json, workers=None)"),
    ("markdown_from_bytes", "(content, format=None, **render_settings)"),
    ("markdown_from_bytes_batch", "(contents, format=None, workers=None, **render_settings)"),
    ("extract_sheet_names", "(content)"),
    ("extract_tables_ir_json",
     "(content, style_aware_values=False, streaming_rows=False, include_document_properties=False)"),
    ("extract_csv_tables_ir_json", "(content, delimiter=',', include_document_properties=False)"),
]
NAMES = [name for name, _ in SIGNATURES]


def run_python(code):
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=120)


def type_error(call):
    with pytest.raises(TypeError) as info:
        call()
    assert type(info.value) is TypeError
    return str(info.value)


def not_a_type_error(call):
    """Calls with arguments the binding accepts: the worker may succeed or raise ValueError."""
    try:
        call()
    except ValueError as e:
        assert type(e) is ValueError


# ---- the module ----

def test_module_object_and_table_order():
    assert _tarnwick.__doc__ == ""
    assert _tarnwick.__all__ == NAMES
    public = [n for n in dir(_tarnwick) if not n.startswith("__")]
    assert sorted(public) == sorted(NAMES)


def test_reimport_returns_the_same_module():
    first = sys.modules.pop("_tarnwick")
    try:
        import _tarnwick as again
        assert again is first
        assert again.__all__ == NAMES  # not appended twice
    finally:
        sys.modules["_tarnwick"] = first


@pytest.mark.parametrize("name,signature", SIGNATURES)
def test_text_signatures(name, signature):
    f = getattr(_tarnwick, name)
    assert f.__text_signature__ == signature
    assert f.__doc__ is None
    assert f.__module__ == "_tarnwick"
    assert f.__name__ == name


def test_second_interpreter_is_refused_and_first_keeps_working():
    r = run_python("""
        import _tarnwick, _testcapi
        print(_testcapi.run_in_subinterp("import _tarnwick"))
        print(_tarnwick.detect_format(b"%PDF-1.7"))
    """)
    assert r.stdout.split() == ["-1", ".pdf"]
    assert "ImportError" in r.stderr


def test_parallel_first_import_gives_one_module():
    r = run_python("""
        import threading
        seen, barrier = [], threading.Barrier(8)
        def go():
            barrier.wait()
            import _tarnwick
            seen.append(_tarnwick)
        ts = [threading.Thread(target=go) for _ in range(8)]
        [t.start() for t in ts]; [t.join() for t in ts]
        print(len(seen), len({id(m) for m in seen}), len(seen[0].__all__))
    """)
    assert r.stdout.split() == ["8", "1", "24"], r.stderr


# ---- binding: counts and keywords ----

@pytest.mark.parametrize("call,message", [
    (lambda t: t.detect_format(), "detect_format() missing 1 required positional argument: 'content'"),
    (lambda t: t._patch_docx_json(),
     "_patch_docx_json() missing 2 required positional arguments: 'content' and 'patch_json'"),
    (lambda t: t._patch_docx_json(patch_json="{}"),
     "_patch_docx_json() missing 1 required positional argument: 'content'"),
    (lambda t: t.markdown_from_bytes(format="pdf"),
     "markdown_from_bytes() missing 1 required positional argument: 'content'"),
    (lambda t: t.detect_format(b"", b""), "detect_format() takes 1 positional arguments but 2 were given"),
    (lambda t: t.create_document_from_markdown("a", "b", "c"),
     "create_document_from_markdown() takes 2 positional arguments but 3 were given"),
    (lambda t: t.extract_ir_json(b"", None, 1),
     "extract_ir_json() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda t: t.markdown_from_bytes_batch([], None, None, 1),
     "markdown_from_bytes_batch() takes from 1 to 3 positional arguments but 4 were given"),
    (lambda t: t.markdown_from_bytes(b"", None, 1),
     "markdown_from_bytes() takes from 1 to 2 positional arguments but 3 were given"),
    (lambda t: t.detect_format(b"", content=b""), "detect_format() got multiple values for argument 'content'"),
    (lambda t: t.markdown_from_bytes(b"", content=b""),
     "markdown_from_bytes() got multiple values for argument 'content'"),
    (lambda t: t.detect_format(content=b"", mode=1), "detect_format() got an unexpected keyword argument 'mode'"),
    (lambda t: t._patch_xlsx_batch_json([], "{}", threads=2),
     "_patch_xlsx_batch_json() got an unexpected keyword argument 'threads'"),
])
def test_binding_errors(t, call, message):
    assert type_error(lambda: call(t)) == message


def test_every_parameter_binds_by_keyword(t):
    assert t.detect_format(content=b"%PDF-1.7") == ".pdf"
    not_a_type_error(lambda: t.extract_csv_tables_ir_json(content=b"a", delimiter=";",
                                                          include_document_properties=True))
    not_a_type_error(lambda: t._patch_docx_batch_json(contents=[], patch_json="{}", workers=1))


def test_render_settings_keywords_are_collected_not_refused(t):
    not_a_type_error(lambda: t.markdown_from_bytes(b"", format="csv", whatever=1))
    not_a_type_error(lambda: t.markdown_from_bytes_batch([], include_frontmater=1))


# ---- binding: argument types ----

class BytesChild(bytes):
    pass


@pytest.mark.parametrize("call,message", [
    (lambda t: t.detect_format(bytearray(b"%PDF-1.7")), "argument 'content': 'bytearray' object cannot be cast as 'bytes'"),
    (lambda t: t.detect_format(memoryview(b"%PDF-1.7")), "argument 'content': 'memoryview' object cannot be cast as 'bytes'"),
    (lambda t: t.inspect_pdf_json("%PDF-1.7"), "argument 'content': 'str' object cannot be cast as 'bytes'"),
    (lambda t: t.extract_ir_json(None), "argument 'content': 'NoneType' object cannot be cast as 'bytes'"),
    (lambda t: t.extract_ir_json(b"", 1), "argument 'format': 'int' object cannot be cast as 'str'"),
    (lambda t: t.create_document_from_markdown(b"x", "docx"), "argument 'markdown': 'bytes' object cannot be cast as 'str'"),
    (lambda t: t.create_document_from_markdown("x", None), "argument 'format': 'NoneType' object cannot be cast as 'str'"),
    # content is checked first even when patch_json is wrong too
    (lambda t: t._patch_docx_json(bytearray(), 1), "argument 'content': 'bytearray' object cannot be cast as 'bytes'"),
    (lambda t: t._patch_pptx_json_with_report(b"", b"{}"), "argument 'patch_json': 'bytes' object cannot be cast as 'str'"),
    (lambda t: t.extract_tables_ir_json(b"", None), "argument 'style_aware_values': 'NoneType' object cannot be cast as 'bool'"),
    (lambda t: t.extract_tables_ir_json(b"", streaming_rows=1), "argument 'streaming_rows': 'int' object cannot be cast as 'bool'"),
    (lambda t: t.extract_csv_tables_ir_json(b"", 59), "argument 'delimiter': 'int' object cannot be cast as 'str'"),
    (lambda t: t.extract_csv_tables_ir_json(b"", None), "argument 'delimiter': 'NoneType' object cannot be cast as 'str'"),
    # the flag's type error wins over the delimiter's range error
    (lambda t: t.extract_csv_tables_ir_json(b"", "é", 1),
     "argument 'include_document_properties': 'int' object cannot be cast as 'bool'"),
    (lambda t: t.markdown_from_bytes_batch([], workers=2.5),
     "argument 'workers': 'float' object cannot be interpreted as an integer"),
    (lambda t: t._patch_docx_batch_json([], "{}", "4"),
     "argument 'workers': 'str' object cannot be interpreted as an integer"),
])
def test_argument_type_errors(t, call, message):
    assert type_error(lambda: call(t)) == message


def test_bytes_subclass_is_accepted(t):
    assert t.detect_format(BytesChild(b"%PDF-1.7")) == ".pdf"


def test_unencodable_str_raises_the_interpreters_error(t):
    with pytest.raises(UnicodeEncodeError):
        t.create_document_from_markdown("\ud800", "docx")
    with pytest.raises(UnicodeEncodeError):
        t.extract_ir_json(b"", "\udcff")


def test_workers_conversion(t):
    for bad in (-1, 2 ** 64):
        with pytest.raises(OverflowError) as info:
            t._patch_docx_batch_json([], "{}", bad)
        assert not str(info.value).startswith("argument")
    for ok in (None, 0, 1, True, 2 ** 64 - 1):
        not_a_type_error(lambda: t.markdown_from_bytes_batch([], workers=ok))


# ---- contents ----

class Index:
    def __init__(self, v):
        self.v = v

    def __index__(self):
        return self.v


@pytest.mark.parametrize("contents", [
    [], (), [b"a", bytearray(b"b")], [BytesChild(b"x")], [[37, 80, 68, 70, 45]], [(0, 255)],
    [[Index(65)]], [range(3)],
])
def test_contents_accepted(t, contents):
    not_a_type_error(lambda: t.markdown_from_bytes_batch(contents))
    not_a_type_error(lambda: t._patch_docx_batch_json(contents, "{}"))


@pytest.mark.parametrize("contents,error,message", [
    ("abc", TypeError, "argument 'contents': a 'str' is not accepted as a sequence of bytes"),
    (["abc"], TypeError, "argument 'contents': a 'str' is not accepted as a sequence of bytes"),
    (b"%PDF", TypeError, "argument 'contents': 'int' object cannot be cast as 'Sequence'"),
    ((x for x in [b""]), TypeError, "argument 'contents': 'generator' object cannot be cast as 'Sequence'"),
    ([None], TypeError, "argument 'contents': 'NoneType' object cannot be cast as 'Sequence'"),
    ([[1, "a"]], TypeError, "argument 'contents': 'str' object cannot be interpreted as an integer"),
    ([[1, 256]], OverflowError, "out of range integral type conversion attempted"),
    ([b"ok", [-1]], OverflowError, "out of range integral type conversion attempted"),
])
def test_contents_refused(t, contents, error, message):
    for f in (t.markdown_from_bytes_batch, lambda c: t._patch_pptx_batch_json_with_report(c, "{}")):
        with pytest.raises(error) as info:
            f(contents)
        assert type(info.value) is error
        assert str(info.value) == message


# ---- render settings and other value checks ----

class NumpyBool:
    """Looks like NumPy's boolean scalar type to the binding."""
    __module__ = "numpy"

    def __init__(self, v):
        self.v = v

    def __bool__(self):
        return self.v


NumpyBool.__name__ = NumpyBool.__qualname__ = "bool_"


class NumpyBoolWithoutBool:
    __module__ = "numpy"


NumpyBoolWithoutBool.__name__ = NumpyBoolWithoutBool.__qualname__ = "bool"


@pytest.mark.parametrize("kwargs,error,message", [
    ({"include_frontmatter": None}, TypeError, "'NoneType' object cannot be cast as 'bool'"),
    ({"include_formulas": 1}, TypeError, "'int' object cannot be cast as 'bool'"),
    ({"force_extract": 1}, TypeError, "'int' object cannot be cast as 'bool'"),
    ({"markdown_style": 1}, TypeError, "'int' object cannot be cast as 'str'"),
    ({"include_formulas": 1, "markdown_style": "x"}, TypeError, "'int' object cannot be cast as 'bool'"),
    ({"use_first_row_as_header": NumpyBoolWithoutBool()}, TypeError,
     "object of type 'bool' does not define a '__bool__' conversion"),
])
def test_render_setting_type_errors(t, kwargs, error, message):
    for call in (lambda: t.markdown_from_bytes(b"", "txt", **kwargs),
                 lambda: t.markdown_from_bytes_batch([b""], "txt", **kwargs)):
        with pytest.raises(error) as info:
            call()
        assert type(info.value) is error and str(info.value) == message


def test_numpy_style_bools_are_accepted(t):
    not_a_type_error(lambda: t.markdown_from_bytes(b"", "csv", include_formulas=NumpyBool(False)))
    not_a_type_error(lambda: t.extract_tables_ir_json(b"", NumpyBool(True)))


@pytest.mark.parametrize("delimiter,message", [
    ("", "expected a string of length 1"),
    (";;", "expected a string of length 1"),
    ("é", "delimiter must be a single-byte character"),
    ("\u20ac", "delimiter must be a single-byte character"),
])
def test_csv_delimiter_values(t, delimiter, message):
    with pytest.raises(ValueError) as info:
        t.extract_csv_tables_ir_json(b"a;b", delimiter)
    assert type(info.value) is ValueError and str(info.value) == message


def test_worker_errors_are_plain_value_errors(t):
    for call in (lambda: t.detect_format(b"plain text"),
                 lambda: t.extract_ir_json(b"", "txt"),
                 lambda: t.markdown_from_bytes(b"", "txt"),
                 lambda: t.create_document_from_markdown("", "docx")):
        with pytest.raises(ValueError) as info:
            call()
        assert type(info.value) is ValueError


@pytest.mark.parametrize("call", [
    lambda t: t.extract_ir_json(b"", "txt"),
    lambda t: t.docling_from_bytes(b"%PDF-1.7", ".dox"),
    lambda t: t.markdown_from_bytes(b"", ""),
    lambda t: t.markdown_from_bytes_batch([b""], "doc"),
])
def test_unknown_format_name(t, call):
    with pytest.raises(ValueError) as info:
        call(t)
    assert str(info.value) == "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"


@pytest.mark.parametrize("style", ["", "   ", "humane", "compact!", "\u200bhuman"])
def test_markdown_style_refused(t, style):
    for call in (lambda: t.markdown_from_bytes(b"", "txt", markdown_style=style),
                 lambda: t.markdown_from_bytes_batch([], markdown_style=style)):
        with pytest.raises(ValueError) as info:
            call()
        assert str(info.value) == "markdown_style must be one of: compact, human"


@pytest.mark.parametrize("style", [None, " Human\t", "LLM-Compact", "llm_compact", "COMPACT", "\u3000human\u00a0"])
def test_markdown_style_accepted(t, style):
    # The settings pass, so the worker runs and reports the bad format name.
    with pytest.raises(ValueError) as info:
        t.markdown_from_bytes(b"", "txt", markdown_style=style)
    assert str(info.value) == "format must be one of: .docx, .xlsx, .csv, .pptx, .pdf"
    assert t.markdown_from_bytes_batch([], markdown_style=style) == []
