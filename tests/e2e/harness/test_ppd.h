// A printer description for tests: A4 with the imageable area
// "7.2 9 583.2 833" at 240 x 144 dpi, as a dot-matrix driver states it; its
// "-" filter hands a submitted PDF to the backend as it is, so a capture
// server behind the queue receives the very PDF job.
#pragma once

namespace kirna::e2e {

inline constexpr const char* kTestPpd240x144 = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KIRNATST.PPD"
*Manufacturer: "Kirna"
*Product: "(Kirna Test)"
*ModelName: "Kirna Test"
*ShortNickName: "Kirna Test"
*NickName: "Kirna Test"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-raw 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "7.2 9 583.2 833"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 10 AnySetup *Resolution
*DefaultResolution: 240x144dpi
*Resolution 240x144dpi/240x144 DPI: "<</HWResolution[240 144]>>setpagedevice"
*CloseUI: *Resolution
)PPD";

}  // namespace kirna::e2e
