<?xml version="1.0" encoding="ISO-8859-1"?>
<!-- The start page: experiment, then each group that holds selected spots
     with its gels and its sample gel, whose image map leads to the
     superspots' detail pages. Reads spot2page.xml beside spots.xml. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:import href="common.xsl"/>
<xsl:output method="html" encoding="ISO-8859-1" indent="yes"
            doctype-public="-//W3C//DTD HTML 4.01 Transitional//EN"/>

<xsl:variable name="pages" select="document('spot2page.xml', /)/spots/spot"/>

<xsl:template match="/experiment">
  <html>
    <xsl:call-template name="headstyle"><xsl:with-param name="title">Table of Contents</xsl:with-param></xsl:call-template>
    <body>
      <xsl:call-template name="pagehead"><xsl:with-param name="exp" select="."/></xsl:call-template>
      <h2>Table of Contents</h2>
      <i class="expdesc"><xsl:call-template name="text"><xsl:with-param name="node" select="description"/></xsl:call-template></i>
      <xsl:apply-templates select="Metadata"/>
      <xsl:for-each select="groups/group[gel/spots/spot]">
        <xsl:variable name="group" select="."/>
        <div class="band">Group: <xsl:value-of select="@name"/></div>
        <div class="desc"><xsl:call-template name="text"><xsl:with-param name="node" select="description"/></xsl:call-template></div>
        <xsl:apply-templates select="Metadata"/>
        <table width="100%">
          <tr>
            <td style="vertical-align: top">
              <xsl:for-each select="gel[spots/spot]">
                <p>
                  Gel <b><xsl:value-of select="@name"/></b>
                  <xsl:if test="@name = $group/samplegel/@name"> (see sample)</xsl:if>
                  <br/>ID: <xsl:value-of select="@id"/>
                  <div class="desc"><xsl:call-template name="text"><xsl:with-param name="node" select="description"/></xsl:call-template></div>
                  <xsl:apply-templates select="Metadata"/>
                </p>
              </xsl:for-each>
            </td>
            <td style="vertical-align: top; text-align: right">
              <xsl:if test="samplegel">
                <img class="framed" src="img/{samplegel}" alt="{samplegel/@name}" usemap="#gelgroup_{@number}"/>
                <br/>Sample gel: <xsl:value-of select="samplegel/@name"/>
                <map name="gelgroup_{@number}">
                  <xsl:for-each select="samplegelmap">
                    <xsl:variable name="id" select="string(@superspot)"/>
                    <area shape="poly">
                      <xsl:attribute name="coords">
                        <xsl:for-each select="pos"><xsl:if test="position() &gt; 1">,</xsl:if><xsl:value-of select="."/></xsl:for-each>
                      </xsl:attribute>
                      <xsl:attribute name="href">
                        <xsl:call-template name="spotlink">
                          <xsl:with-param name="name" select="$id"/>
                          <xsl:with-param name="pages" select="$pages"/>
                        </xsl:call-template>
                      </xsl:attribute>
                      <xsl:attribute name="alt">Spot <xsl:value-of select="$id"/></xsl:attribute>
                    </area>
                  </xsl:for-each>
                </map>
              </xsl:if>
            </td>
          </tr>
        </table>
      </xsl:for-each>
    </body>
  </html>
</xsl:template>

</xsl:stylesheet>
