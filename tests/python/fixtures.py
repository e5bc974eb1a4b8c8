"""In-memory builders of small test documents: OOXML packages (DOCX, XLSX,
PPTX) from part names and XML text, and one-page PDFs with a correct
cross-reference table; and where the shared folder of real documents is.
Shared by every Python test suite and the benches."""

import io
import os
import struct
import zipfile

NS_CT = "http://schemas.openxmlformats.org/package/2006/content-types"
NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS_PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NS_P = "http://schemas.openxmlformats.org/presentationml/2006/main"
NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main"
NS_X = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def find_shared(part):
    """Folder `part` (e.g. "corpus", "corpus/pdf", "realpages") of the nearest
    `shared` folder above this file that holds it, or None: shared/ sits beside
    a fresh clone in CI, or above the folder of work trees here."""
    d = os.path.dirname(os.path.abspath(__file__))
    while True:
        c = os.path.join(d, "shared", part)
        if os.path.isdir(c):
            return c
        up = os.path.dirname(d)
        if up == d:
            return None
        d = up


def find_corpus(kind):
    """The corpus holding folder `kind` (e.g. "pdf"): $TARNWICK_CORPUS when it
    does, else the nearest shared one; "" when neither does."""
    env = os.environ.get("TARNWICK_CORPUS", "")
    if env and os.path.isdir(os.path.join(env, kind)):
        return env
    found = find_shared(os.path.join("corpus", kind))
    return os.path.dirname(found) if found else ""


CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    f'<Types xmlns="{NS_CT}"><Default Extension="xml" ContentType="application/xml"/></Types>'
).encode()


def _data(value):
    return value.encode() if isinstance(value, str) else value


def pkg(parts, ct=CONTENT_TYPES, compression=zipfile.ZIP_DEFLATED):
    """A ZIP package of `parts` (name -> str or bytes), with [Content_Types].xml
    first unless `ct` is None."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", compression) as z:
        if ct is not None:
            z.writestr("[Content_Types].xml", _data(ct))
        for name, data in parts.items():
            z.writestr(name, _data(data))
    return buf.getvalue()


def rels(*items):
    """A relationships part; items are (id, type suffix, target, target mode or None)."""
    body = "".join(
        f'<Relationship Id="{rid}" Type="{NS_REL}/{kind}" Target="{target}"'
        + (f' TargetMode="{mode}"' if mode else "")
        + "/>"
        for rid, kind, target, mode in items
    )
    return f'<Relationships xmlns="{NS_PKG_REL}">{body}</Relationships>'


# ---- DOCX ----

def p(*runs):
    """A paragraph of plain runs."""
    return "<w:p>" + "".join(f'<w:r><w:t xml:space="preserve">{r}</w:t></w:r>' for r in runs) + "</w:p>"


def docx(body, extra=None):
    """A DOCX package whose document body is `body` (WordprocessingML)."""
    doc = f'<w:document xmlns:w="{NS_W}" xmlns:r="{NS_REL}"><w:body>{body}</w:body></w:document>'
    return pkg({"word/document.xml": doc, **(extra or {})})


CORE_PROPS = (
    '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties"'
    ' xmlns:dc="http://purl.org/dc/elements/1.1/">{}</cp:coreProperties>'
)


# ---- PPTX ----

def ap(*runs):
    """A DrawingML paragraph of plain runs."""
    return "<a:p>" + "".join(f"<a:r><a:t>{r}</a:t></a:r>" for r in runs) + "</a:p>"


def sp(*paras, ph=None):
    """A shape with a text body, optionally a placeholder of type `ph`."""
    nv = f'<p:nvSpPr><p:nvPr><p:ph type="{ph}"/></p:nvPr></p:nvSpPr>' if ph else ""
    return f'<p:sp>{nv}<p:txBody>{"".join(paras)}</p:txBody></p:sp>'


def sld(*shapes, root="sld"):
    """A slide (or notes, with root="notes") holding `shapes`."""
    ns = f'xmlns:p="{NS_P}" xmlns:a="{NS_A}" xmlns:r="{NS_REL}"'
    return f'<p:{root} {ns}><p:cSld><p:spTree>{"".join(shapes)}</p:spTree></p:cSld></p:{root}>'


def pptx(slides, extra=None):
    """A PPTX package with one slide part per item of `slides` (slide XML), in order."""
    ns = f'xmlns:p="{NS_P}" xmlns:a="{NS_A}" xmlns:r="{NS_REL}"'
    ids = "".join(f'<p:sldId id="{256 + i}" r:id="rId{i + 1}"/>' for i in range(len(slides)))
    parts = {
        "ppt/presentation.xml": f"<p:presentation {ns}><p:sldIdLst>{ids}</p:sldIdLst></p:presentation>",
        "ppt/_rels/presentation.xml.rels": rels(
            *[(f"rId{i + 1}", "slide", f"slides/slide{i + 1}.xml", None) for i in range(len(slides))]
        ),
    }
    for i, slide in enumerate(slides):
        parts[f"ppt/slides/slide{i + 1}.xml"] = slide
    parts.update(extra or {})
    return pkg(parts)


# ---- XLSX ----

def xlsx(sheets, extra=None, workbook_pr=""):
    """An XLSX package; sheets are (name as attribute text, sheetData inner XML)."""
    ns = f'xmlns="{NS_X}" xmlns:r="{NS_REL}"'
    entries = "".join(
        f'<sheet name="{name}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i, (name, _) in enumerate(sheets)
    )
    parts = {
        "xl/workbook.xml": f"<workbook {ns}>{workbook_pr}<sheets>{entries}</sheets></workbook>",
        "xl/_rels/workbook.xml.rels": rels(
            *[(f"rId{i + 1}", "worksheet", f"worksheets/sheet{i + 1}.xml", None) for i in range(len(sheets))]
        ),
    }
    for i, (_, rows) in enumerate(sheets):
        parts[f"xl/worksheets/sheet{i + 1}.xml"] = f"<worksheet {ns}><sheetData>{rows}</sheetData></worksheet>"
    parts.update(extra or {})
    return pkg(parts)


def row(r, *cells):
    """A sheet row of inline-string cells in columns A, B, ..."""
    cs = "".join(
        f'<c r="{chr(65 + i)}{r}" t="inlineStr"><is><t>{v}</t></is></c>' for i, v in enumerate(cells)
    )
    return f'<row r="{r}">{cs}</row>'


# ---- PDF ----

def pdf_from_streams(streams, header=b"%PDF-1.4\n"):
    """A PDF with one page per content stream (bytes), Helvetica as /F1, and a
    correct cross-reference table."""
    n = len(streams)
    page_ids = [3 + 2 * i for i in range(n)]
    font_id = 3 + 2 * n
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % i for i in page_ids) + b"] /Count %d >>" % n,
    }
    for pid, stream in zip(page_ids, streams):
        objs[pid] = (
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 %d 0 R >> >>"
            b" /Contents %d 0 R >>" % (font_id, pid + 1)
        )
        objs[pid + 1] = b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"
    objs[font_id] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    out = bytearray(header)
    offsets = {}
    for i in sorted(objs):
        offsets[i] = len(out)
        out += b"%d 0 obj\n" % i + objs[i] + b"\nendobj\n"
    xref = len(out)
    size = max(objs) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    out += b"".join(b"%010d 00000 n \n" % offsets[i] for i in range(1, size))
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out)


def pdf(*pages):
    """A PDF with one page per text, each shown at 24 pt near the top."""
    texts = pages or ("Hello",)
    return pdf_from_streams([b"BT /F1 24 Tf 72 700 Td (" + t.encode("latin-1") + b") Tj ET" for t in texts])


# ---- damaging ZIP archives ----

def zip_entries(data):
    """(name, local header offset, central header offset) of every entry."""
    out = []
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        infos = z.infolist()
    eocd = data.rfind(b"PK\x05\x06")
    cd_offset = struct.unpack_from("<I", data, eocd + 16)[0]
    pos = cd_offset
    for info in infos:
        assert data[pos:pos + 4] == b"PK\x01\x02"
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, pos + 28)
        out.append((info.filename, info.header_offset, pos))
        pos += 46 + name_len + extra_len + comment_len
    return out


def patch_entry(data, name, local=None, central=None):
    """Writes fields into the headers of entry `name`: dicts of
    {offset within header: (struct format, value)}."""
    buf = bytearray(data)
    for entry, lo, co in zip_entries(data):
        if entry != name:
            continue
        for base, fields in ((lo, local or {}), (co, central or {})):
            for off, (fmt, value) in fields.items():
                struct.pack_into(fmt, buf, base + off, value)
    return bytes(buf)


def entry_data_span(data, name):
    """(start, length) of the stored (compressed) data of entry `name`."""
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        info = z.getinfo(name)
    lo = info.header_offset
    name_len, extra_len = struct.unpack_from("<HH", data, lo + 26)
    return lo + 30 + name_len + extra_len, info.compress_size
