"""Cell text that a workbook expands to is bounded per call: one long shared
string named by many cells ends the call with a limit error instead of
exhausting memory."""

import pytest

import _tarnwick as t
from fixtures import NS_X, xlsx

LIMIT = 268435456
MIB = "x" * (1 << 20)
SST = {"xl/sharedStrings.xml": f'<sst xmlns="{NS_X}"><si><t>{MIB}</t></si></sst>'}


def fan_out(cells, first_row=1):
    """Rows of one cell each naming shared string 0."""
    return "".join(f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>'
                   for r in range(first_row, first_row + cells))


CALLS = [
    ("markdown", lambda d: t.markdown_from_bytes(d)),
    ("tables", lambda d: t.extract_tables_ir_json(d)),
    ("tables styled", lambda d: t.extract_tables_ir_json(d, style_aware_values=True)),
]


@pytest.mark.parametrize("name,call", CALLS, ids=[c[0] for c in CALLS])
def test_one_string_in_many_cells_raises_the_budget_error(name, call):
    # 12,000 cells x 1 MiB would be 12 GiB of text from a workbook of a few kB.
    book = xlsx([("S", fan_out(12_000))], SST)
    assert len(book) < 100_000
    with pytest.raises(ValueError, match=f"cell text exceeds maximum size \\(more than {LIMIT} bytes\\)"):
        call(book)


def test_budget_is_shared_by_all_sheets():
    # Each sheet alone stays under the budget; together they pass it.
    book = xlsx([("A", fan_out(200)), ("B", fan_out(200))], SST)
    with pytest.raises(ValueError, match="cell text exceeds maximum size"):
        t.extract_tables_ir_json(book)


def test_a_string_named_a_few_times_converts():
    book = xlsx([("S", fan_out(3))], SST)
    assert t.markdown_from_bytes(book).count(MIB) == 3
