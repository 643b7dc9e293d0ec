# Looks well-known places up in the national data set through orvex-query,
# as a user would, with the default settings.
set(fmt "[ZIP]|[CITY]|[STATE]|[LONG STATE]|[COUNTY]|[AREA CODE]|[TIME ZONE]")
set(facts
  "84101|Salt Lake City|UT|Utah|Salt Lake|801|MST"
  "85001|Phoenix|AZ|Arizona|Maricopa|602|MST"
  "00501|Holtsville|NY|New York|Suffolk|631|EST"
  "96801|Honolulu|HI|Hawaii|Honolulu|808|GMT -10:00"
  "99501|Anchorage|AK|Alaska|Anchorage|907|GMT -09:00"
  "00601|Adjuntas|PR|Puerto Rico|Adjuntas|787|GMT -04:00"
  "09001|APO|AE|APO/FPO|||"
  "96201|APO|AP|APO/FPO|||"
  "33973|Lehigh Acres|FL|Florida|Lee|239|EST"
  "06103|Hartford|CT|Connecticut|Hartford|860|EST"
  "86403|Lake Havasu City|AZ|Arizona|Mohave|928|MST"
  "00801|St Thomas|VI|U.S. Virgin Islands|St. Thomas|340|GMT -04:00"
  "72099|Little Rock Air Force Base|AR|Arkansas|Pulaski|501|CST"
  "55435|Minneapolis|MN|Minnesota|Hennepin|952|CST"
  "86040|Page|AZ|Arizona|Coconino|928|MST"
  "57601|Mobridge|SD|South Dakota|Walworth|605|CST"
  # Cities that several area codes divide, and places an overlay used to take.
  "60601|Chicago|IL|Illinois|Cook|312|CST"
  "60614|Chicago|IL|Illinois|Cook|773|CST"
  "90012|Los Angeles|CA|California|Los Angeles|213|PST"
  "90024|Los Angeles|CA|California|Los Angeles|310|PST"
  "90028|Los Angeles|CA|California|Los Angeles|323|PST"
  "77002|Houston|TX|Texas|Harris|713|CST"
  "77070|Houston|TX|Texas|Harris|281|CST"
  "92101|San Diego|CA|California|San Diego|619|PST"
  "92122|San Diego|CA|California|San Diego|858|PST"
  "85044|Phoenix|AZ|Arizona|Maricopa|480|MST"
  "11004|Glen Oaks|NY|New York|Queens|718|EST"
  "33480|Palm Beach|FL|Florida|Palm Beach|561|EST"
  "30040|Cumming|GA|Georgia|Forsyth|770|EST")
set(failures "")
foreach(fact IN LISTS facts)
  string(SUBSTRING "${fact}" 0 5 zip)
  execute_process(COMMAND ${QUERY} --data ${DATA} --ini ${INI} lookup ${zip} --format ${fmt}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL fact)
    string(APPEND failures "  ${zip}: got \"${out}\" (exit ${rc}) ${err}\n  ${zip}: want \"${fact}\"\n")
  endif()
endforeach()

# An area code without ZIP codes shows its explanatory lines; one with ZIP codes lists them.
execute_process(COMMAND ${QUERY} --data ${DATA} --ini ${INI} area 800 OUTPUT_VARIABLE out)
if(NOT out MATCHES "Area code 800: toll-free number")
  string(APPEND failures "  area 800: got \"${out}\"\n")
endif()
# An overlay names the code it overlays and where.
execute_process(COMMAND ${QUERY} --data ${DATA} --ini ${INI} area 934 OUTPUT_VARIABLE out)
if(NOT out MATCHES "Area code 934: overlay of 631 \\(Suffolk County, NY\\)")
  string(APPEND failures "  area 934: got \"${out}\"\n")
endif()
execute_process(COMMAND ${QUERY} --data ${DATA} --ini ${INI} area 801 OUTPUT_VARIABLE out)
if(NOT out MATCHES "84101 Salt Lake City, UT")
  string(APPEND failures "  area 801 does not list 84101\n")
endif()

if(failures)
  message(FATAL_ERROR "national data facts:\n${failures}")
endif()
