# Compiles the interface text files (base/texts/<code>.tsv: "N<TAB>text" per line) into a C++ table.
function(vestrel_embed_texts texts_dir out_file)
  file(GLOB tsv_files CONFIGURE_DEPENDS ${texts_dir}/*.tsv)
  add_custom_command(
    OUTPUT ${out_file}
    COMMAND ${CMAKE_COMMAND} -DTEXTS_DIR=${texts_dir} -DOUT_FILE=${out_file}
            -P ${CMAKE_SOURCE_DIR}/cmake/GenerateTextTable.cmake
    DEPENDS ${tsv_files} ${CMAKE_SOURCE_DIR}/cmake/GenerateTextTable.cmake
    COMMENT "Embedding interface texts")
endfunction()
