# The voucher library's readers of outside input: report templates, record
# layouts with their raw rows (as the server sends dictionary tables) and the
# texts of the template language. They need nothing of the GUI layer, so
# they are built here on their own.
if(BRINDLE_FUZZ)
  find_package(XercesC REQUIRED)
  add_library(fuzz_voucher_lib STATIC
    ${CMAKE_SOURCE_DIR}/voucher/PagedRecordSet.cpp
    ${CMAKE_SOURCE_DIR}/voucher/LibraryObjects.cpp
    ${CMAKE_SOURCE_DIR}/voucher/DictCache.cpp
    ${CMAKE_SOURCE_DIR}/voucher/ReportDoc.cpp
    ${CMAKE_SOURCE_DIR}/voucher/ReportItem.cpp
    ${CMAKE_SOURCE_DIR}/voucher/TemplateLoader.cpp
    ${CMAKE_SOURCE_DIR}/voucher/XmlParsing.cpp
    ${CMAKE_SOURCE_DIR}/voucher/TextSplitter.cpp
    ${CMAKE_SOURCE_DIR}/voucher/Substitute.cpp)
  target_include_directories(fuzz_voucher_lib PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_voucher_lib PUBLIC comm platform_core XercesC::XercesC)
endif()
brindle_fuzz(voucher_template SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/voucher_template_fuzz.cpp LIBS fuzz_voucher_lib)
