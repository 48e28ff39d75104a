// ZoImage: a planar single-precision image over our IPP layer.
//
// Each plane is its own aligned block with its own row step in bytes. An
// image either owns its planes or views memory that belongs to another image
// or to a caller; the ownership kind tells the destructor what to release.
//
// A member that takes a source (or a second image) of another plane count or
// size works on the planes and the top-left region the two have in common and
// touches nothing outside either image; CommonPart.h says how a filter's
// neighbourhood meets a smaller target.
//
// A source (or operand) may share memory with the target. When it is the target
// itself, or a view of the target's planes from the same first samples with the
// same steps, a member that reads every sample before writing it works in
// place, without a copy: it gives then what it gives from a separate source.
// When it shares memory with the target in any other way (a region of the same
// planes a few rows or columns away, a plane of the target in another plane of
// the source), the member reads it from a copy, and gives, bit for bit, what it
// gives from a separate source. A member that reads beyond its source (a border
// in memory, a filter's frame narrower than its kernel) counts that frame as
// its source here: a target that shares only the frame's memory has it read
// from a copy too, and the copy carries the frame; it works in place only
// where each row's step holds the row and its frame, so that no sample of the
// frame is one it writes. A source without samples is read nowhere, frame
// included, and never copied. Transpose and Pad move every
// sample to another place, and the colour difference, the blends and a
// one-plane weight of several planes write their target between reads, so they
// never work in place: they read any source that shares memory with the target
// from a copy, or make their result aside. The one test for all of them is
// NeedsSeparateSource in PlaneOverlap.h, given the frame the member reads and
// whether it works in place; the guard that reads the copy is OnSeparateSource
// in CommonPart.h.
//
// An image of an empty size (no columns or no rows) is an image without
// samples, never a lack of memory: it has its planes, which no member reads
// or writes, and members find nothing to do with it.
//
// Each plane is reached through its own row step; the planes of one image
// need not share one (a wrapper of a caller's buffer that Expend grew keeps
// the caller's step in its first planes).
//
// An image releases exactly what it allocated itself, whatever its ownership
// kind: planes and arrays that Expend gave a view or a wrapper are the
// view's or wrapper's own, and the viewed image's or caller's are never
// released.
#pragma once

#include <ipp.h>

class ZoImage;
struct Kernel;

// Thrown when an image plane or a filter working buffer cannot be allocated.
class NO_MEMORY_ERROR {};

// The deferred result of one arithmetic operator: evaluated by assigning it to
// an image. Refers to its operands; copies none of them.
struct ZO_Generic_Params {
    typedef IppStatus (*ScalarOp)(const Ipp32f*, int, Ipp32f, Ipp32f*, int, IppiSize);
    typedef IppStatus (*ImageOp)(const Ipp32f*, int, const Ipp32f*, int, Ipp32f*, int, IppiSize);

    int kind;  // 0: image with scalar; otherwise image with image
    const ZoImage* left;
    const ZoImage* right;
    float value;
    ScalarOp scalarOp;
    ImageOp imageOp;
};

struct ImageBlendParameters {
    const ZoImage* left;
    const ZoImage* right;
    float alpha;
};

struct ImageOverlayBlendParameters {
    const ZoImage* left;
    const ZoImage* right;
};

struct ImageDilateParameters {
    const ZoImage* source;
    unsigned char* mask;
    int maskSize;
};

struct ImageErodeParameters {
    const ZoImage* source;
    unsigned char* mask;
    int maskSize;
};

class ZoImage {
public:
    enum Ownership : int {
        OwnsPlanes = 0,
        PlaneView = 1,
        BlockView = 2,
        RoiView = 3,
        ExternalBuffer = 4,
    };

    enum ZoBorderType : int {
        BorderConst = 1,
        BorderInMem = 2,
        BorderRepl = 3,
        BorderMirror = 4,
    };

    int nPlanes;
    float** pPlanes;
    int* pSteps;
    int width;
    int height;
    int ownership;

    // --- construction and memory -------------------------------------------
    ZoImage();
    ZoImage(int width, int height, int planes);
    ZoImage(IppiSize size, int planes);
    ZoImage(float* buffer, IppiSize size, int planes);
    explicit ZoImage(ZoImage* other);
    explicit ZoImage(char const* fileName);
    virtual ~ZoImage();

    // Images are never copied as objects: pixels are copied with Copy or
    // assignment. Views are handed out by moving them.
    ZoImage(ZoImage const&) = delete;
    ZoImage(ZoImage&& view) noexcept;

    void Init(ZoImage const& model);
    void Init(int width, int height, int planes);
    void Init(IppiSize size, int planes);

    void Copy(ZoImage const& source);
    void operator=(ZoImage const& source);
    void operator=(ZoImage* other);
    void Expend(ZoImage const& other);

    // --- views and geometry --------------------------------------------------
    ZoImage Plane(int i);
    ZoImage Plane(int i) const;
    void Block(ZoImage const& source, IppiSize size, int index, int count, int overlap);
    ZoImage Sub_Section(int a, int b);
    ZoImage Sub_Section(int a, int b) const;
    ZoImage Sub_Section(int d);
    ZoImage Sub_Section(int d) const;
    ZoImage ROI(int x, int y, int w, int h);
    ZoImage ROI(int x, int y, int w, int h) const;
    void Pad(ZoImage const& source, int border);
    void Pad(int border);
    void Transpose(ZoImage const& source);
    float At(int plane, int x, int y);

    // --- arithmetic ------------------------------------------------------------
    void operator+=(float v);
    void operator-=(float v);
    void operator*=(float v);
    void operator/=(float v);
    void operator+=(ZoImage const& other);
    void operator-=(ZoImage const& other);
    void operator*=(ZoImage const& other);
    void operator/=(ZoImage const& other);

    ZO_Generic_Params operator-() const;
    ZO_Generic_Params operator+(float v) const;
    ZO_Generic_Params operator-(float v) const;
    ZO_Generic_Params operator*(float v) const;
    ZO_Generic_Params operator/(float v) const;
    ZO_Generic_Params operator+(ZoImage const& other) const;
    ZO_Generic_Params operator-(ZoImage const& other) const;
    ZO_Generic_Params operator*(ZoImage const& other) const;
    ZO_Generic_Params operator/(ZoImage const& other) const;
    void operator=(ZO_Generic_Params const& expression);

    // --- separable and recursive filters ---------------------------------------
    void Filter_With_Pad(ZoImage const& source, Kernel const& kernel);
    void Filter(ZoImage const& source, Kernel const& kernel, int pad);
    void Gaussian_IIR_Blur(ZoImage const& source, double sigma);

    // --- pointwise operations, thresholds, colour twist -------------------------
    void Sqrt(ZoImage const& source);
    void Sqrt();
    void Exp();
    void Log(ZoImage const& source);
    void Log();
    void Abs(ZoImage const& source);
    void Abs();
    void Threshold(ZoImage const& source, float tLT, float vLT, float tGT, float vGT);
    void Threshold(float tLT, float vLT, float tGT, float vGT);
    void Threshold_I(float upper);
    void Threshold_LT(ZoImage const& source, float t);
    void Threshold_GT(ZoImage const& source, float t);
    float Min();
    float Max();
    void Stretch_Range(float lo, float hi);
    void Stretch_Range();
    void Color_Twist(ZoImage const& source, float const (&matrix)[3][4]);
    void Color_Twist(float const (&matrix)[3][4]);

    // --- tone curves -------------------------------------------------------------
    void SigmoidalCurve(ZoImage const& source, float gain, float midpoint);
    void SigmoidalCurve(float gain, float midpoint);
    void Sigmoidal_Contrast(ZoImage const& source, float strength);
    void Sigmoidal_Contrast(float strength);

    // --- box filters -------------------------------------------------------------
    void Box_Blur(ZoImage const& source, int radius);
    void ApplyBoxFilter(ZoImage const& source, int radius, ZoBorderType border, float borderValue,
                        bool divide);
    void Gaussian_Box_Blur(ZoImage const& source, float sigma, int passes);

    // --- Gaussian border blur, high-pass, unsharp mask ---------------------------
    void Gauss_Blur(ZoImage const& source, float sigma, int kernelSize);
    void HighPassFilter(ZoImage const& source, float sigma);
    void UsmPS(ZoImage const& source, float amount, float sigma, float threshold);

    // --- Lab conversion and colour difference ------------------------------------
    void Convert_RGB_to_LAB(ZoImage const& source);
    void Convert_RGB_to_LAB();
    void Delta_E(ZoImage const& source, float* reference, float* weights);
    void Delta_E(float* reference, float* weights);

    // --- look-up tables and blends -------------------------------------------------
    void ApplyLut(ZoImage& source, float* levels, float* values, int count);
    void Apply_Lut(float* table, int length);
    ImageBlendParameters Blend_R(ZoImage const& other, float alpha) const;
    ImageOverlayBlendParameters OverlayBlend_R(ZoImage const& other) const;
    ImageDilateParameters Dilate_R(unsigned char* mask, int maskSize) const;
    ImageErodeParameters Erode_R(unsigned char* mask, int maskSize) const;
    void operator=(ImageBlendParameters const& blend);
    void operator=(ImageOverlayBlendParameters const& blend);
    void operator=(ImageDilateParameters const& dilate);
    void operator=(ImageErodeParameters const& erode);

    // --- dumps and test pattern --------------------------------------------------
    void Write(char const* fileName);
    void CopyToMatlab(float* destination);
    void CrossIt_I(int lineWidth);

    // --- local linear filter -------------------------------------------------------
    void ApplyLocalLinearFilter(ZoImage const& guide, int radius, float epsilon);

private:
    // The allocate-if-empty rule of every member that writes a result from a
    // source: an image without planes gets `planes` new planes of
    // width x height (and fresh arrays); an image that has planes keeps them,
    // whatever their count and size. Throws NO_MEMORY_ERROR when a plane
    // cannot be allocated, leaving the planes before it in place.
    void AllocateIfEmpty(int planes, int width, int height);
    void AllocateIfEmpty(ZoImage const& source);

    // Gives the image `count` new planes of width x height with new arrays,
    // releasing first what it owned; it then owns them, whatever its kind.
    void AllocateFresh(int count, int width, int height);
    // Releases what the image owns, by its kind and by what it allocated
    // itself, and leaves the image empty.
    void ReleaseOwned();
    // The first of the planes that the image allocated itself and releases.
    int FirstOwnPlane() const;
    bool ReleasesPointerArray() const;
    bool ReleasesStepArray() const;

    // What an image allocated itself beyond what its kind releases: the
    // planes Expend added to a wrapper of a caller's buffer or to a view, and
    // the arrays it made for them. The first added plane is past any plane
    // count until then, so that no plane of the caller's or of the viewed
    // image is ever taken for one.
    int firstAddedPlane_ = kNoAddedPlane;
    static constexpr int kNoAddedPlane = 0x7fffffff;
    bool ownsArrays_ = false;
};

// Image planes allocated and not yet released, counted process-wide. A failed
// plane allocation counts too, so a failure at plane k leaves the count one
// above the planes actually held. For tests; nothing in the filter reads it.
int ZoImagePlaneCounter();

// Plane allocation into a caller's arrays, and into an image's own arrays.
void ImageMalloc(float** planes, int* steps, int count, IppiSize size);
void ImageMalloc(ZoImage& image);
