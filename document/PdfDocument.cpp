#include "document/PdfDocument.h"

#include <memory>
#include <stdexcept>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include "base/AtomicFile.h"
#include "document/FrameImage.h"
#include "document/PdfNumber.h"

namespace {

using Obj = QPDFObjectHandle;

// Thrown out of QPDFWriter when the write must stop; carries the reason to report.
struct WriteStopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// QPDFWriter's output, into the temporary file of an AtomicFile.
class AtomicFilePipeline : public Pipeline {
public:
    explicit AtomicFilePipeline(AtomicFile& file) : Pipeline("document", nullptr), m_file(file) {}
    void write(unsigned char const* data, size_t length) override {
        if (!m_file.Write(data, length)) {
            throw WriteStopped(m_file.Error());
        }
    }
    void finish() override {}

private:
    AtomicFile& m_file;
};

Obj ColourSpace(const FrameImage& image) {
    if (!image.palette.empty()) {
        const std::string table(image.palette.begin(), image.palette.end());
        return Obj::newArray({Obj::newName("/Indexed"), Obj::newName("/DeviceRGB"),
                              Obj::newInteger(static_cast<long long>(image.palette.size() / 3) - 1),
                              Obj::newString(table)});
    }
    return Obj::newName(image.components == 1   ? "/DeviceGray"
                        : image.components == 4 ? "/DeviceCMYK"
                                                : "/DeviceRGB");
}

// The image XObject of a frame. Its data is read from the file again as the writer reaches it,
// so that a run of thousands of frames never sits in memory at once.
Obj ImageObject(QPDF& pdf, const DocumentPage& page, const FrameImage& image,
                const std::function<void()>& written) {
    Obj dict = Obj::newDictionary();
    dict.replaceKey("/Type", Obj::newName("/XObject"));
    dict.replaceKey("/Subtype", Obj::newName("/Image"));
    dict.replaceKey("/Width", Obj::newInteger(image.width));
    dict.replaceKey("/Height", Obj::newInteger(image.height));
    dict.replaceKey("/ColorSpace", ColourSpace(image));
    dict.replaceKey("/BitsPerComponent", Obj::newInteger(image.bitsPerComponent));
    if (image.invertedCmyk) {
        dict.replaceKey("/Decode", Obj::parse("[1 0 1 0 1 0 1 0]"));
    }
    Obj stream = pdf.newStream();
    stream.replaceDict(dict);
    Obj filter = Obj::newNull();
    Obj parms = Obj::newNull();
    if (image.encoding == FrameImage::Encoding::Dct) {
        filter = Obj::newName("/DCTDecode");
    } else if (image.encoding == FrameImage::Encoding::PngFlate) {
        filter = Obj::newName("/FlateDecode");
        parms = Obj::newDictionary();
        parms.replaceKey("/Predictor", Obj::newInteger(15));
        parms.replaceKey("/Colors", Obj::newInteger(image.components));
        parms.replaceKey("/BitsPerComponent", Obj::newInteger(image.bitsPerComponent));
        parms.replaceKey("/Columns", Obj::newInteger(image.width));
    } // plain samples: the writer compresses them (Flate, lossless)
    const std::string file = page.file;
    stream.replaceStreamData(
        [file, image, written](Pipeline* out) {
            std::string bytes;
            std::string data;
            std::string error;
            if (!ReadFileBytes(file, bytes, error) || !FrameImageData(bytes, image, data, error)) {
                throw WriteStopped(file + ": " + error);
            }
            out->write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
            out->finish();
            written();
        },
        filter, parms);
    return stream;
}

Obj PageObject(QPDF& pdf, const Obj& imageStream, const FrameImage& image, const Obj& font,
               const PageWords* words) {
    const std::string width = PdfNumber(image.width * kPointsPerPixel);
    const std::string height = PdfNumber(image.height * kPointsPerPixel);
    std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
    Obj resources = Obj::newDictionary();
    Obj xobjects = Obj::newDictionary();
    xobjects.replaceKey("/Im0", imageStream);
    resources.replaceKey("/XObject", xobjects);
    if (words != nullptr) {
        content += TextLayerContent(*words, image.height, kPointsPerPixel);
        Obj fonts = Obj::newDictionary();
        fonts.replaceKey(kTextFontResource, font);
        resources.replaceKey("/Font", fonts);
    }
    Obj page = Obj::newDictionary();
    page.replaceKey("/Type", Obj::newName("/Page"));
    page.replaceKey("/MediaBox", Obj::parse("[0 0 " + width + " " + height + "]"));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf.newStream(content));
    return pdf.makeIndirectObject(page);
}

void AddOutline(QPDF& pdf, const std::vector<OutlineEntry>& entries,
                const std::vector<Obj>& pages) {
    if (entries.empty()) {
        return;
    }
    Obj outlines = pdf.makeIndirectObject(Obj::parse("<< /Type /Outlines >>"));
    std::vector<Obj> items;
    for (const OutlineEntry& entry : entries) {
        Obj item = pdf.makeIndirectObject(Obj::newDictionary());
        item.replaceKey("/Title", Obj::newUnicodeString(entry.title));
        item.replaceKey("/Parent", outlines);
        item.replaceKey("/Dest", Obj::newArray({pages[entry.page], Obj::newName("/Fit")}));
        if (!items.empty()) {
            item.replaceKey("/Prev", items.back());
            items.back().replaceKey("/Next", item);
        }
        items.push_back(item);
    }
    outlines.replaceKey("/First", items.front());
    outlines.replaceKey("/Last", items.back());
    outlines.replaceKey("/Count", Obj::newInteger(static_cast<long long>(items.size())));
    pdf.getRoot().replaceKey("/Outlines", outlines);
    pdf.getRoot().replaceKey("/PageMode", Obj::newName("/UseOutlines"));
}

void AddInformation(QPDF& pdf, const PdfContent& content) {
    Obj info = pdf.makeIndirectObject(Obj::newDictionary());
    if (!content.pages.empty()) {
        info.replaceKey("/Title", Obj::newUnicodeString(content.pages.front().title));
    }
    info.replaceKey("/Producer", Obj::newUnicodeString(content.producer));
    info.replaceKey("/CreationDate",
                    Obj::newString(QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time())));
    pdf.getTrailer().replaceKey("/Info", info);
}

bool BuildAndWrite(const PdfContent& content, AtomicFile& file, const PageWritten& pageWritten,
                   std::string& error) {
    QPDF pdf;
    pdf.emptyPDF();
    pdf.setSuppressWarnings(true);
    QPDFPageDocumentHelper pageHelper(pdf);
    const Obj font = pdf.makeIndirectObject(Obj::parse(kTextFontDictionary));
    std::size_t written = 0;
    const auto onWritten = [&written, &pageWritten] {
        ++written;
        if (pageWritten && !pageWritten(written)) {
            throw WriteStopped("stopped");
        }
    };
    std::vector<Obj> pages;
    for (std::size_t i = 0; i < content.pages.size(); ++i) {
        const DocumentPage& page = content.pages[i];
        std::string bytes;
        FrameImage image;
        if (!ReadFileBytes(page.file, bytes, error)) {
            return false;
        }
        if (!DescribeFrameImage(bytes, image, error)) {
            error = page.file + ": " + error;
            return false;
        }
        const Obj imageStream = ImageObject(pdf, page, image, onWritten);
        const PageWords* words = i < content.text.size() ? &content.text[i] : nullptr;
        pages.push_back(PageObject(pdf, imageStream, image, font, words));
        pageHelper.addPage(QPDFPageObjectHelper(pages.back()), false);
    }
    AddOutline(pdf, OutlineOf(content.pages), pages);
    AddInformation(pdf, content);

    AtomicFilePipeline out(file);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&out);
    // Streams go out as given: JPEG and PNG data untouched; the rest compressed with Flate.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    writer.setMinimumPDFVersion("1.5"); // 16-bit samples
    writer.write();
    return true;
}

} // namespace

bool WritePdf(const PdfContent& content, const std::string& path, const PageWritten& pageWritten,
              std::string& error) {
    if (content.pages.empty()) {
        error = "there are no frames to make a document of";
        return false;
    }
    AtomicFile file(path);
    if (!file.Open()) {
        error = file.Error();
        return false;
    }
    try {
        if (!BuildAndWrite(content, file, pageWritten, error)) {
            return false;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!file.Commit(true)) {
        error = file.Error();
        return false;
    }
    return true;
}

bool PdfAvailable() {
    return true;
}
